#include "publish/passwordfile.h"

#include "tests/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <sys/stat.h>

namespace zrm {
namespace {

namespace fs = std::filesystem;

class PasswordFileTest : public ::testing::Test {
  protected:
    void TearDown() override { fs::remove_all(folder); }

    std::string file(const std::string& content, mode_t mode) {
        const std::string path = (folder / "pw").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        ::chmod(path.c_str(), mode);
        return path;
    }

    fs::path folder = test::makeTempFolder("zrm-password");
};

TEST_F(PasswordFileTest, ReadsTheFirstLineOfAPrivateFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"s3cret", "s3cret"},
        {"s3cret\n", "s3cret"},
        {"with blank \r\nsecond line\n", "with blank "},
    };
    for (const auto& [content, password] : cases) {
        std::string error;
        for (const mode_t mode : {0600, 0400}) {
            const auto read = readPasswordFile(file(content, mode), error);
            ASSERT_TRUE(read) << error;
            EXPECT_EQ(*read, password);
        }
    }
}

TEST_F(PasswordFileTest, RefusesFilesOthersCanReadAndEmptyOrMissingOnes) {
    const struct {
        const char* content;
        mode_t mode;
        const char* reason;
    } cases[] = {
        {"pw", 0644, "can be read by others"}, {"pw", 0640, "can be read by others"},
        {"pw", 0604, "can be read by others"}, {"", 0600, "holds no password"},
        {"\n", 0600, "holds no password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string error;
        EXPECT_FALSE(readPasswordFile(file(c.content, c.mode), error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // What the client library would cut short, and a carriage return at the
    // limit that once hid an over-long line.
    const std::string limit(kLongestPassword, 'p');
    const std::pair<std::string, const char*> cut[] = {
        {std::string("pass\0word\n", 10),
         "holds a NUL byte in its first line; a password cannot hold one"},
        {limit + "p\n", "holds a password longer than 65535 bytes"},
        {limit + "\r" + std::string(5000, 'p') + "\n", "holds a password longer than 65535 bytes"},
        {limit + "\r" + std::string(5000, 'p'), "holds a password longer than 65535 bytes"},
    };
    for (const auto& [content, reason] : cut) {
        std::string error;
        const std::string path = file(content, 0600);
        EXPECT_FALSE(readPasswordFile(path, error));
        EXPECT_EQ(error, path + " " + reason);
    }
    for (const std::string& content : {limit, limit + "\r", limit + "\r\n"}) {
        std::string error;
        EXPECT_EQ(readPasswordFile(file(content, 0600), error).value_or(error), limit);
    }

    std::string error;
    EXPECT_FALSE(readPasswordFile((folder / "missing").string(), error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(readPasswordFile(folder.string(), error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST_F(PasswordFileTest, WritesAFileOnlyItsOwnerCanRead) {
    const std::string path = (folder / kPasswordFileName).string();
    file("old", 0644); // a wider mode of an earlier file must not survive
    fs::rename(folder / "pw", path);
    const mode_t previous = ::umask(0);
    const std::string result = writePasswordFile(path, "new one");
    ::umask(previous);
    ASSERT_EQ(result, "");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    std::string error;
    EXPECT_EQ(readPasswordFile(path, error).value_or(error), "new one");
    EXPECT_NE(writePasswordFile(path, "two\nlines"), "");
    EXPECT_NE(writePasswordFile(path, std::string("nul\0byte", 8)), "");

    EXPECT_EQ(removePasswordFile(path), "");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(removePasswordFile(path), "");
}

} // namespace
} // namespace zrm
