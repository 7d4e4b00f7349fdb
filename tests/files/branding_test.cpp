#include "files/branding.h"

#include "tests/support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;

class BrandingFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() /
                ("zrm-branding-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_file = m_dir / "ZRM.inf";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::vector<std::uint8_t> bytes() const {
        std::ifstream in(m_file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void setBytes(const std::vector<std::uint8_t>& data) const {
        std::ofstream out(m_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
    }
    void write(std::string_view company, std::string_view web) const {
        ASSERT_EQ(writeBrandingFile(m_file, company, web), "");
    }
    BrandingReadResult startup() const { return readBrandingAtStartup(m_file); }

    fs::path m_dir;
    fs::path m_file;
};

TEST_F(BrandingFile, StoresShiftedCodeUnitsAndReadsThemBack) {
    write("Acme", "");
    const auto data = bytes();
    ASSERT_EQ(data.size(), kBrandingFileSize);
    EXPECT_EQ(data[0], 0x13);
    EXPECT_EQ(data[1], 0x14);
    EXPECT_EQ(data[2], 0x1B);
    EXPECT_EQ(data[3], 0x17);

    const std::size_t company = 4, web = 517;
    const std::uint8_t a = kCompanyFieldAmount;
    const std::vector<std::uint8_t> name = {'A', a, 'c' + a, a, 'm' + a, a, 'e' + a, a};
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + company, data.begin() + company + 8), name);
    for (std::size_t p = 8; p <= 512; ++p)
        ASSERT_EQ(data[company + p], kCompanyFieldAmount) << "company byte " << p;
    EXPECT_EQ(data[web], 0);
    for (std::size_t p = 1; p <= 512; ++p)
        ASSERT_EQ(data[web + p], kWebFieldAmount) << "web byte " << p;

    const auto read = startup();
    ASSERT_EQ(read.status, BrandingStatus::Ok);
    EXPECT_EQ(read.texts.CompanyName, "Acme");
    EXPECT_EQ(read.texts.WebAddress, "");
}

TEST_F(BrandingFile, KeepsTheFirst256CodeUnits) {
    std::string pattern;
    for (int i = 0; i < 300; ++i)
        pattern += static_cast<char>('a' + i % 26);

    write(pattern.substr(0, 256), "www.example.com");
    EXPECT_EQ(bytes()[4 + 511], kCompanyFieldAmount); // high byte of unit 256
    EXPECT_EQ(bytes()[4 + 512], kCompanyFieldAmount); // no unit 257
    EXPECT_EQ(startup().texts.CompanyName, pattern.substr(0, 256));

    write(pattern, "www.example.com");
    EXPECT_EQ(bytes()[4 + 512], pattern[256] + kCompanyFieldAmount); // low byte of unit 257
    const auto read = startup();
    EXPECT_EQ(read.texts.CompanyName, pattern.substr(0, 256));
    EXPECT_EQ(read.texts.WebAddress, "www.example.com");
}

TEST_F(BrandingFile, StartupTrimsBlanksBeforeCuttingAtTheFirstNul) {
    write("  Acme", std::string("shop  \0rest", 11));
    const auto read = startup();
    EXPECT_EQ(read.texts.CompanyName, "Acme");
    EXPECT_EQ(read.texts.WebAddress, "shop  ");

    // A text that fills all 256 units has no NUL after it, so its trailing
    // blanks are trimmed.
    write(std::string(250, 'x') + "      ", "");
    EXPECT_EQ(startup().texts.CompanyName, std::string(250, 'x'));
}

TEST_F(BrandingFile, AboutBoxKeepsTheWholeTexts) {
    write("  Acme", "");
    const Branding about = readBrandingForAbout(m_file);
    EXPECT_EQ(about.CompanyName.size(), 256u);
    EXPECT_EQ(textBeforeNul(about.CompanyName), "  Acme");
    EXPECT_EQ(about.WebAddress, std::string(256, '\0'));
    EXPECT_EQ(textBeforeNul(about.WebAddress), "");
}

TEST_F(BrandingFile, CharactersRoundTripOrBecomeQuestionMarks) {
    struct {
        const char* written;
        const char* read;
    } const cases[] = {
        {"Müller µ", "Müller µ"},
        {"ÿ", "ÿ"},     // byte 0 is stored unchanged
        {"aÿb", "a?b"}, // 0xFF + amount would pass 255
        {"a\xEF\xBC\x81"
         "b",
         "a?b"},                          // U+FF01, high byte 0xFF
        {"a\U0001F600b", "a\U0001F600b"}, // a pair whose units both fit
        {"a\U0010FFFFb", "a?b"},          // a pair that does not fit: one "?"
        {"a\xFF"
         "b",
         "a?b"}, // invalid UTF-8 becomes U+FFFD, unstorable
    };
    for (const auto& c : cases) {
        write(c.written, c.written);
        const auto read = startup();
        ASSERT_EQ(read.status, BrandingStatus::Ok) << c.written;
        EXPECT_EQ(read.texts.CompanyName, c.read) << c.written;
        EXPECT_EQ(read.texts.WebAddress, c.read) << c.written;
    }
}

TEST_F(BrandingFile, CutNeverSplitsASurrogatePair) {
    write(std::string(255, 'a') + "\U0001F600", std::string(254, 'a') + "\U0001F600");
    const auto read = startup();
    EXPECT_EQ(read.texts.CompanyName, std::string(255, 'a'));
    EXPECT_EQ(read.texts.WebAddress, std::string(254, 'a') + "\U0001F600");
}

TEST_F(BrandingFile, DamagedFilesAreInvalidNotFatal) {
    write("Acme", "www.example.com");
    const auto good = bytes();

    auto wrongMagic = good;
    wrongMagic[3] = 0x18;
    auto shortFile = good;
    shortFile.resize(kBrandingFileSize - 1);
    auto belowAmount = good;
    belowAmount[517 + 100] = kWebFieldAmount - 1;
    auto byte512 = good;
    byte512[4 + 512] = 0;

    for (const auto& data :
         {wrongMagic, shortFile, belowAmount, byte512, std::vector<std::uint8_t>{}}) {
        setBytes(data);
        const auto read = startup();
        EXPECT_EQ(read.status, BrandingStatus::Invalid) << data.size();
        EXPECT_EQ(read.texts.CompanyName, "");
    }

    fs::remove(m_file);
    fs::create_directory(m_file);
    EXPECT_EQ(startup().status, BrandingStatus::Invalid);
}

TEST_F(BrandingFile, MissingFile) {
    EXPECT_EQ(startup().status, BrandingStatus::Missing);
    const Branding about = readBrandingForAbout(m_file);
    EXPECT_EQ(about.CompanyName, "");
    EXPECT_EQ(about.WebAddress, "");
}

TEST_F(BrandingFile, AboutBoxShowsWhatCanBeReadOfADamagedFile) {
    write("Acme", "www.example.com");
    const auto good = bytes();

    auto damaged = good;
    damaged[0] = 0; // the About box does not look at the magic
    damaged[4 + 9] = 0;
    setBytes(damaged);
    Branding about = readBrandingForAbout(m_file);
    EXPECT_EQ(about.CompanyName, "");
    EXPECT_EQ(textBeforeNul(about.WebAddress), "www.example.com");

    for (const std::size_t size : {std::size_t{600}, std::size_t{2}}) {
        setBytes({good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)});
        about = readBrandingForAbout(m_file);
        EXPECT_EQ(textBeforeNul(about.CompanyName), size >= 517 ? "Acme" : "") << size;
        EXPECT_EQ(about.WebAddress, "") << size;
    }
}

TEST_F(BrandingFile, WritingOverALongerFileKeepsItsTail) {
    setBytes(std::vector<std::uint8_t>(1100, 0xAB));
    write("Acme", "www.example.com");
    const auto data = bytes();
    ASSERT_EQ(data.size(), 1100u);
    for (std::size_t p = kBrandingFileSize; p < data.size(); ++p)
        ASSERT_EQ(data[p], 0xAB) << p;
    EXPECT_EQ(startup().texts.CompanyName, "Acme");
}

TEST_F(BrandingFile, WriteFailureGivesTheReason) {
    const std::string reason = writeBrandingFile(m_dir / "no such folder" / "ZRM.inf", "Acme", "");
    EXPECT_FALSE(reason.empty());
}

TEST_F(BrandingFile, SpecialFileIsNeitherWaitedOnNorWritten) {
    const test::FifoGuard fifo(m_file);
    EXPECT_EQ(startup().status, BrandingStatus::Invalid);
    EXPECT_EQ(readBrandingForAbout(m_file).CompanyName, "");
    EXPECT_EQ(writeBrandingFile(m_file, "Acme", ""), "Not a regular file");
    EXPECT_FALSE(fifo.stuck());
}

TEST(Utf8ToUtf16, InvalidSequencesBecomeReplacementCharacters) {
    struct {
        const char* text;
        std::u16string units;
    } const cases[] = {
        {"M\xC3\xBCller", u"Müller"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xE2\x82"
         "A",
         u"\uFFFDA"},              // cut short, then a letter
        {"A\xE2\x82", u"A\uFFFD"}, // cut short by the end
        {"\x80", u"\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8ToUtf16(c.text), c.units) << c.text;
}

TEST(Utf16ToUtf8, UnpairedSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(utf16ToUtf8(u"M\u00FCller \U0001F600"), "Müller \U0001F600");
    EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', 0xD800, u'b', 0xDC00}), "a\uFFFDb\uFFFD");
    EXPECT_EQ(utf16ToUtf8(std::u16string(2, u'\0')), std::string(2, '\0'));
}

} // namespace
} // namespace zrm
