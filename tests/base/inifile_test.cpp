/*
 * Exercises reading, writing and failure reporting of an ini file on real files, in a temporary
 * folder that each fixture test gets for itself. A test puts raw bytes into the file, calls a
 * freshly built IniFile and compares the value read or the exact bytes left behind, so line ends
 * and untouched lines count too. Writes report through their returned text, where empty means
 * success. Both file helpers work in binary mode, so that no translation of line ends blurs the
 * comparison.
 */
#include "base/inifile.h"

#include "tests/support.h"
#include "tests/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
  protected:
    void SetUp() override { m_folder = test::makeTempFolder("zrm-inifile"); }
    void TearDown() override {
        // A test that stopped while the folder was at 0555 would leave entries that remove_all
        // cannot delete, so the owner gets access back first.
        fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_folder);
    }

    std::string path() const { return m_folder + "/ZRM.ini"; }
    // Built anew on each call, so nothing kept by an earlier object can answer in place of the
    // file.
    IniFile ini() const { return IniFile(path(), "ZRM"); }

    void writeFile(const std::string& content) const {
        std::ofstream(path(), std::ios::binary) << content;
    }
    std::string readFile() const {
        std::ifstream in(path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The iterator gives no fixed order. The callers compare with a single name, so no sorting is
    // needed.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string m_folder;
};

TEST_F(IniFileTest, MissingFileGivesDefaults) {
    EXPECT_EQ(ini().readText("Baud", "2400", 20), "2400");
    EXPECT_EQ(ini().readInt("vFileSize", 1000), 1000);
}

// Only the first section of a name and the first key in it count: Baud=1 wins over Baud=2, and
// Parity in a second [ZRM] is not found. A key that is present but empty gives empty text, not the
// default.
TEST_F(IniFileTest, ReadsTextByTheProfileRules) {
    struct {
        const char* content;
        const char* key;
        // Capacity includes one byte for a terminating null: 5 holds Even, 4 gives Eve, 1 and 0
        // give empty text. The default is cut in the same way. Blanks are trimmed before the cut,
        // so a cut value may still end in one. A UTF-8 character is not split: at 3 the two-byte
        // character after the a is dropped whole.
        std::size_t capacity;
        const char* expected;
    } const cases[] = {
        {"[ZRM]\r\nBaud=9600\r\n", "Baud", 20, "9600"},
        {"[zrm]\nbAUD=9600\n", "Baud", 20, "9600"},
        {"  [ ZRM ]  ; main\n\tBaud =  9600 \t\n", "Baud", 20, "9600"},
        {"\xEF\xBB\xBF[ZRM]\nBaud=9600", "Baud", 20, "9600"},
        {"[ZRM]\nBaud=\n", "Baud", 20, ""},
        {"[ZRM]\nBaud=   \n", "Baud", 20, ""},
        {"[Other]\nBaud=9600\n", "Baud", 20, "default"},
        {"Baud=9600\n[ZRM]\nCOM=2\n", "Baud", 20, "default"},
        {"[ZRM]\nCOM=2\n[Other]\nBaud=9600\n", "Baud", 20, "default"},
        {"[ZRM]\nBaud=1\nBaud=2\n", "Baud", 20, "1"},
        {"[ZRM]\nBaud=1\n[ZRM]\nParity=Odd\n", "Parity", 20, "default"},
        {"[ZRM]\n;Baud=1\nBaud 2\nBaud=3\n", "Baud", 20, "3"},
        {"[ZRM]\nDevice=/dev/a=b\n", "Device", 20, "/dev/a=b"},
        {"[ZRM]\nParity=Even\n", "Parity", 5, "Even"},
        {"[ZRM]\nParity=Even\n", "Parity", 4, "Eve"},
        {"[ZRM]\nParity=Even\n", "Parity", 1, ""},
        {"[ZRM]\nParity=Even\n", "Parity", 0, ""},
        {"[ZRM]\nParity= Ev en \n", "Parity", 4, "Ev "},
        {"[ZRM]\n", "Baud", 4, "def"},
        {"[ZRM]\nName=a\xC3\xA9z\n", "Name", 3, "a"},
        {"[ZRM]\nName=a\xC3\xA9z\n", "Name", 4, "a\xC3\xA9"},
    };
    for (const auto& c : cases) {
        writeFile(c.content);
        EXPECT_EQ(ini().readText(c.key, "default", c.capacity), c.expected)
            << c.content << " capacity " << c.capacity;
    }
}

TEST_F(IniFileTest, ReadsIntegersByTheProfileRules) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    struct {
        const char* text;
        // Digits count up to the first other character, so 12abc gives 12 and 3.7 gives 3. Only a
        // minus directly before the digits is a sign; a plus gives 0. Values beyond 32 bits stop
        // at the limit and do not wrap.
        std::int32_t expected;
    } const cases[] = {
        {" 1", 1},
        {"-20", -20},
        {"\t 250 ", 250},
        {"12abc", 12},
        {"3.7", 3},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"+5", 0},
        {"2147483647", kMax},
        {"2147483648", kMax},
        {"-2147483648", kMin},
        {"99999999999999999999999999", kMax},
        {"-99999999999999999999999999", kMin},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profileIntValue(c.text), c.expected) << '"' << c.text << '"';

    writeFile("[ZRM]\nV= 1\nBaud=\nvV_l=-20\n");
    EXPECT_EQ(ini().readInt("V", 7), 1);
    // Baud is present but empty, so it reads as 0. The default 7 is for a missing key, as with A
    // below.
    EXPECT_EQ(ini().readInt("baud", 7), 0);
    EXPECT_EQ(ini().readInt("vv_L", 7), -20);
    EXPECT_EQ(ini().readInt("A", 7), 7);
}

TEST_F(IniFileTest, WriteCreatesFileWithCrLf) {
    // This call creates the file and its section header, the next one adds to that section. With
    // no existing line end to follow, CR LF is used.
    EXPECT_EQ(ini().writeText("COM", "1"), "");
    EXPECT_EQ(ini().writeText("Baud", "2400"), "");
    EXPECT_EQ(readFile(), "[ZRM]\r\nCOM=1\r\nBaud=2400\r\n");
    EXPECT_EQ(ini().readText("baud", "x", 20), "2400");
}

TEST_F(IniFileTest, WriteChangesOnlyTheValueOfAnExistingKey) {
    const std::string before = "; settings\n"
                               "[Other]\n"
                               "Baud=300\n"
                               "\n"
                               "[zrm]\n"
                               "COM=2\n"
                               "  baud = 9600  \n"
                               "Baud=1200\n"
                               "junk line\n"
                               "\n"
                               "[Last]\n"
                               "x=y";
    writeFile(before);
    EXPECT_EQ(ini().writeText("Baud", "4800"), "");
    std::string expected = before;
    // The 15 characters are the old line without its LF. The key keeps its own spelling but loses
    // the blanks around it, while Baud in [Other], the second Baud and the missing final line end
    // stay as they were.
    expected.replace(expected.find("  baud = 9600  "), 15, "baud=4800");
    EXPECT_EQ(readFile(), expected);
}

TEST_F(IniFileTest, WriteAddsKeyAtTheEndOfItsSection) {
    writeFile("[ZRM]\nCOM=2\n; comment\n\n[Other]\nParity=Odd\n");
    EXPECT_EQ(ini().writeText("Parity", "Even"), "");
    // The key goes after the last line of the section that is not blank, so the blank line still
    // separates the sections. Parity in [Other] is no match.
    EXPECT_EQ(readFile(), "[ZRM]\nCOM=2\n; comment\nParity=Even\n\n[Other]\nParity=Odd\n");
    EXPECT_EQ(ini().readText("Parity", "", 255), "Even");
}

TEST_F(IniFileTest, WriteAddsSectionAfterTheLastLine) {
    struct {
        const char* before;
        // New lines take the line end the file already uses, or CR LF if it has none. An
        // unfinished last line is closed first, and one blank line separates a new section from
        // the text before it, unless the file already ends with one. A byte order mark stays in
        // front.
        const char* after;
    } const cases[] = {
        {"", "[ZRM]\r\nV= 1\r\n"},
        {"[Other]\r\nx=1", "[Other]\r\nx=1\r\n\r\n[ZRM]\r\nV= 1\r\n"},
        {"[Other]\nx=1\n", "[Other]\nx=1\n\n[ZRM]\nV= 1\n"},
        {"[Other]\nx=1\n\n", "[Other]\nx=1\n\n[ZRM]\nV= 1\n"},
        {"\xEF\xBB\xBF[Other]\r\nx=1\r\n", "\xEF\xBB\xBF[Other]\r\nx=1\r\n\r\n[ZRM]\r\nV= 1\r\n"},
        {"[ZRM]", "[ZRM]\r\nV= 1\r\n"},
    };
    for (const auto& c : cases) {
        writeFile(c.before);
        EXPECT_EQ(ini().writeText("V", " 1"), "");
        EXPECT_EQ(readFile(), c.after) << c.before;
    }
}

TEST_F(IniFileTest, WriteLeavesNoTemporaryFileAndKeepsPermissions) {
    writeFile("[ZRM]\nCOM=1\n");
    fs::permissions(path(), fs::perms(0640));
    // Repeated writes would let leftover files pile up. With the usual umask a new file gets 0644,
    // so 0640 at the end shows that the mode was carried over.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(ini().writeText("COM", std::to_string(i)), "");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"ZRM.ini"});
    EXPECT_EQ(fs::status(path()).permissions(), fs::perms(0640));
}

TEST_F(IniFileTest, WriteThroughSymbolicLinkReplacesTheTarget) {
    writeFile("[ZRM]\nCOM=1\n");
    fs::rename(path(), m_folder + "/real.ini");
    // The relative target resolves against the folder of the link, not the working directory.
    fs::create_symlink("real.ini", path());
    ASSERT_EQ(ini().writeText("COM", "3"), "");
    // Renaming a new file onto the link's own path would have turned the link into a plain file.
    EXPECT_TRUE(fs::is_symlink(path()));
    EXPECT_EQ(ini().readInt("COM", 0), 3);
}

TEST_F(IniFileTest, FailedWriteGivesReasonAndKeepsTheFile) {
    writeFile("[ZRM]\nCOM=1\n");
    // A line break in a value, or an equals sign in a key, would read back as something else, so
    // both are refused.
    EXPECT_EQ(ini().writeText("Baud", "a\nb"), "The value holds a line break");
    EXPECT_EQ(ini().writeText("Ba=ud", "1"), "Invalid key name");
    EXPECT_EQ(readFile(), "[ZRM]\nCOM=1\n");

    // Here the ini file itself stands in the place of a folder.
    EXPECT_EQ(IniFile(path() + "/ZRM.ini", "ZRM").writeText("COM", "2"), "Not a directory");
    EXPECT_EQ(IniFile(m_folder + "/missing/ZRM.ini", "ZRM").writeText("COM", "2"),
              "No such file or directory");
    EXPECT_EQ(IniFile(m_folder, "ZRM").writeText("COM", "2"), "Not a regular file");
}

TEST_F(IniFileTest, DeniedWriteGivesReasonAndKeepsTheFile) {
    // Permission bits do not stop root, so the checks below need an ordinary user.
    if (test::rerunAsUnprivilegedUser())
        return;
    writeFile("[ZRM]\nCOM=1\n");
    // The file itself stays writable for its owner. The refusal comes from the folder, where a
    // replacement file would have to be created.
    fs::permissions(m_folder, fs::perms(0555));
    EXPECT_EQ(ini().writeText("COM", "2"), "Permission denied");
    fs::permissions(m_folder, fs::perms(0755));
    EXPECT_EQ(readFile(), "[ZRM]\nCOM=1\n");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"ZRM.ini"});

    // A file that cannot be read must not be replaced by one holding only the
    // new key.
    fs::permissions(path(), fs::perms::none);
    EXPECT_EQ(ini().writeText("COM", "2"), "Permission denied");
    EXPECT_EQ(ini().readText("COM", "unreadable", 20), "unreadable");
    fs::permissions(path(), fs::perms(0644));
    EXPECT_EQ(readFile(), "[ZRM]\nCOM=1\n");
}

TEST_F(IniFileTest, CarriageReturnAtTheEndOfTheFileEndsTheLastLine) {
    // A file cut between CR and LF: a key added after its last line must not
    // turn that CR into part of a different line end, nor change its value.
    writeFile("[ZRM]\r\nCOM=1\r");
    EXPECT_EQ(ini().readText("COM", "", 20), "1");
    ASSERT_EQ(ini().writeText("Baud", "9600"), "");
    EXPECT_EQ(readFile(), "[ZRM]\r\nCOM=1\r\nBaud=9600\r\n");
    EXPECT_EQ(ini().readText("COM", "", 20), "1");

    writeFile("COM=1\r");
    // COM=1 stands before any section header, so it is not the key asked for, and a new section is
    // added.
    ASSERT_EQ(ini().writeText("COM", "2"), "");
    EXPECT_EQ(readFile(), "COM=1\r\n\r\n[ZRM]\r\nCOM=2\r\n");
}

TEST_F(IniFileTest, FileAboveOneMegabyteIsDamagedAndLeftAlone) {
    // Keys a reader would find at once, then padding past the limit.
    const std::string content = "[ZRM]\r\nvFileSize=5\r\n;" + std::string(kMaxIniFileSize, 'x');
    writeFile(content);
    EXPECT_EQ(ini().readInt("vFileSize", 1000), 1000);
    EXPECT_EQ(ini().loaded().readInt("vFileSize", 1000), 1000);
    EXPECT_EQ(ini().problem(), "The file is larger than 1 MB");
    EXPECT_EQ(ini().writeText("COM", "2"), "The file is larger than 1 MB");
    EXPECT_EQ(readFile(), content);
    // Content handed over directly is held to the same limit as a file.
    EXPECT_EQ(IniFile::withContent(path(), "ZRM", content).readInt("vFileSize", 1000), 1000);

    // Exactly at the limit is still accepted. The cut falls in the padded comment line, so the
    // keys stay whole.
    writeFile(content.substr(0, kMaxIniFileSize));
    EXPECT_EQ(ini().readInt("vFileSize", 1000), 5);
    EXPECT_EQ(ini().problem(), "");
}

TEST_F(IniFileTest, LoadedCopyReadsTheFileOnce) {
    writeFile("[ZRM]\nCOM=1\n");
    // The copy keeps the content of this moment, so the write below does not reach it.
    const IniFile once = ini().loaded();
    ASSERT_EQ(ini().writeText("COM", "2"), "");
    EXPECT_EQ(once.readInt("COM", 0), 1);
    EXPECT_EQ(ini().readInt("COM", 0), 2);
}

TEST_F(IniFileTest, SpecialFileReadsAsMissingWithoutWaiting) {
    // A plain open of a FIFO for reading waits until something opens it for writing.
    const test::FifoGuard fifo(path());
    EXPECT_EQ(ini().readInt("COM", 7), 7);
    EXPECT_EQ(ini().problem(), "Not a regular file");
    EXPECT_EQ(ini().writeText("COM", "2"), "Not a regular file");
    EXPECT_FALSE(fifo.stuck());
}

TEST(IniClamp, ClampsToSixteenBits) {
    EXPECT_EQ(clampToInt16(32767), 32767);
    EXPECT_EQ(clampToInt16(32768), 32767);
    // A plain cast to 16 bits would turn 65537 into 1.
    EXPECT_EQ(clampToInt16(65537), 32767);
    EXPECT_EQ(clampToInt16(-32768), -32768);
    EXPECT_EQ(clampToInt16(-40000), -32768);
    EXPECT_EQ(clampToInt16(-20), -20);
}

} // namespace
} // namespace zrm
