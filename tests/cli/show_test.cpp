/*
 * Runs the show command in-process and checks its exit code, standard output and error text. A
 * test writes its log files into a temporary folder that SetUp makes and TearDown deletes, calls
 * show, then reads lines() or the two streams. show() empties both streams first, so what they
 * hold belongs to the latest call.
 */
#include "cli/commands.h"

#include "tests/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;

const std::string kHeader = "\"ZRM log file!!!\"\r\n";

// Nothing is escaped, so the texts must not contain quotes. The blank that callers put before a
// value survives into the output: " 1.5" prints as "AC  1.5 V", and 3:04:05 PM prints as 15:04:05.
std::string record(int n, const char* ac, const char* value) {
    return std::to_string(n) + ",\"" + ac + "\",\"" + value +
           "\",\"V\",\"12/5/2026 3:04:05 PM\"\r\n";
}

class Show : public ::testing::Test {
  protected:
    void SetUp() override { home = test::makeTempFolder("zrm-show"); }
    void TearDown() override { fs::remove_all(home); }

    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(home / name, std::ios::binary) << text;
        return (home / name).string();
    }

    int show(const cli::Args& args) {
        out.str({});
        err.str({});
        return cli::runShow(args, out, err);
    }

    std::vector<std::string> lines() const { return test::splitLines(out.str()); }

    fs::path home;
    std::ostringstream out, err;
};

TEST_F(Show, PrintsRowsThenPanelsWithTheBufferSizeOfTheSettingsFile) {
    std::ofstream(home / "ZRM.ini") << "[ZRM]\r\nvFileSize=2\r\n";
    // With vFileSize=2 the first two good records fill the buffer and record 3 is left out. The
    // broken line takes no place in it and is only counted. The 0L reading becomes the maximum and
    // the average but leaves the minimum at 1.5.
    const std::string file = write("run.000", kHeader + record(1, "AC", " 1.5") + "broken\r\n" +
                                                  record(2, "", " 0L") + record(3, "", " 7"));

    ASSERT_EQ(show({"--home", home.string(), file}), 0) << err.str();

    const auto got = lines();
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], " 1\tAC  1.5 V\t12/05 15:04:05");
    EXPECT_EQ(got[1], " 2\t  0L V\t12/05 15:04:05");
    EXPECT_TRUE(got[2].starts_with("panel1:run.000: ")) << got[2];
    EXPECT_TRUE(got[2].ends_with(", 1 damaged line skipped")) << got[2];
    EXPECT_EQ(got[3], "panel2:Min: 1.5V");
    EXPECT_EQ(got[4], "panel3:Max:0L V");
    EXPECT_EQ(got[5], "panel4:Avarage:0L V");
    EXPECT_EQ(err.str(), "");
}

TEST_F(Show, CrAloneEndsALine) {
    std::string text = kHeader + record(1, "", " 1.5") + record(2, "", " 2.5");
    // Leaves CR as the only line end, after the header too.
    std::erase(text, '\n');
    ASSERT_EQ(show({"--home", home.string(), write("mac.000", text)}), 0) << err.str();
    const auto got = lines();
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[1], " 2\t  2.5 V\t12/05 15:04:05");
    EXPECT_EQ(got[3], "panel2:Min: 1.5V");
}

TEST_F(Show, HeaderOnlyPrintsTheFileNamePanelAlone) {
    ASSERT_EQ(show({"--home", home.string(), write("empty.000", kHeader)}), 0);
    const auto got = lines();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[0].starts_with("panel1:empty.000: "));
    EXPECT_EQ(got[1], "panel2:");
}

TEST_F(Show, Failures) {
    // Differs from kHeader only in letter case, which is enough to be refused.
    const std::string bad = write("bad.000", "\"ZRM LOG FILE!!!\"\r\n");
    EXPECT_EQ(show({"--home", home.string(), bad}), 1);
    EXPECT_EQ(err.str(), "zrm-cli show: " + bad + ": Wrong file format!\n");
    EXPECT_EQ(out.str(), "");

    EXPECT_EQ(show({"--home", home.string(), (home / "none.000").string()}), 1);
    EXPECT_NE(err.str().find("none.000"), std::string::npos);

    // Wrong arguments give 2, unlike the 1 for a file that fails: no file, two files, then --home
    // without its value.
    EXPECT_EQ(show({"--home", home.string()}), 2);
    EXPECT_EQ(show({"a", "b"}), 2);
    EXPECT_EQ(show({"x", "--home"}), 2);
}

} // namespace
} // namespace zrm
