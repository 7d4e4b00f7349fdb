/*
 * Runs the decode and sample commands inside the test process and compares their output, error
 * text and exit status. Packets come from the simulator's encoder, go through a file in a
 * temporary home folder and are read back by the command, so encoder and decoder are checked
 * against each other. The two streams belong to the fixture and are shared by all runs of a test:
 * decode() empties them first, a test that calls the command directly has to do it itself.
 */
#include "cli/commands.h"
#include "cli/decodeline.h"
#include "meter/lcdpacketprotocol.h"
#include "sim/encoder.h"
#include "sim/scenarios.h"

#include "tests/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;

class Decode : public ::testing::Test {
  protected:
    void SetUp() override { home = test::makeTempFolder("zrm-decode"); }
    void TearDown() override { fs::remove_all(home); }

    void writeBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test decodes it.
        std::ofstream(home / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    int decode(const std::string& file) {
        out.str({});
        err.str({});
        // The temporary folder is passed as home, so a test decides which settings file the
        // command finds there.
        return cli::runDecode({"--home", home.string(), (home / file).string()}, out, err);
    }

    std::vector<std::string> lines() const { return test::splitLines(out.str()); }

    fs::path home;
    std::ostringstream out, err;
};

std::vector<std::uint8_t> packet(double value, std::int32_t flags) {
    const Packet p = encodePacket(displayForValue(value, flags));
    return {p.begin(), p.end()};
}

TEST_F(Decode, PrintsEveryFieldWithTheLimitUnitsOfTheSettingsFile) {
    std::ofstream(home / "ZRM.ini") << "[ZRM]\r\nV=0\r\nvV_l=-5\r\n";
    auto bytes = packet(-1.5, lcdFlag(LcdBit::Volt) | lcdFlag(LcdBit::Dc));
    writeBytes("in.bin", bytes);
    ASSERT_EQ(decode("in.bin"), 0) << err.str();
    // With dp=2 the point follows the first digit, so 1,5,0,0 reads 1.500 and prints as 1.5. The
    // value is the reading in the limit unit: -1.5 V is -1500 mV. The needle is the magnitude as a
    // percentage of full scale: 1.5 / 4 = 37.5.
    EXPECT_EQ(out.str(), "flags=1310724\tdp=2\tdigits=1,5,0,0\treading=-1.5\tunit=V\t"
                         "value=-1500\tlimit_unit=mV\tfull_scale=4\tneedle=37.5\n");
}

TEST_F(Decode, RejectedBlocksAndATrailingPartialPacket) {
    // Volt and ampere together name two units, which makes the block undecodable. It still takes
    // up its 14 bytes: the input is 14 + 14 + 5 bytes long, and the good packet behind it is read
    // from its proper start.
    auto bytes = packet(2, lcdFlag(LcdBit::Volt) | lcdFlag(LcdBit::Ampere));
    auto good = packet(0.5, lcdFlag(LcdBit::Ohm));
    bytes.insert(bytes.end(), good.begin(), good.end());
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
    writeBytes("in.bin", bytes);
    ASSERT_EQ(decode("in.bin"), 0);
    const auto result = lines();
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], "rejected");
    EXPECT_EQ(result[1].rfind("flags=64\tdp=2\tdigits=0,5,0,0\treading=0.5\tunit=ohm", 0), 0u)
        << result[1];
    EXPECT_EQ(result[2], "incomplete 5");
}

TEST_F(Decode, TheFamilyIsChosenByName) {
    writeBytes("in.bin", packet(0.5, lcdFlag(LcdBit::Ohm)));
    ASSERT_EQ(decode("in.bin"), 0);
    const std::string byDefault = out.str();
    out.str({});
    ASSERT_EQ(
        cli::runDecode({"--home", home.string(), "--family", "lcd14", (home / "in.bin").string()},
                       out, err),
        0);
    EXPECT_EQ(out.str(), byDefault);
    // An unknown family is a mistake in the command line, hence status 2. It is reported even
    // though no input file is given either.
    EXPECT_EQ(cli::runDecode({"--home", home.string(), "--family", "nosuch"}, out, err), 2);
    EXPECT_EQ(err.str(), "zrm-cli decode: no meter family \"nosuch\"\n");
}

// The line of a family without the 14-byte packets' own fields.
TEST(DecodeLine, ValueUnitOverloadAcAndTheAnnunciatorsByName) {
    using namespace LcdBit;
    MeterReading fiveDigits;
    fiveDigits.digitCount = 5;
    fiveDigits.digits = {1, 2, 0, 0, 5};
    // The point is the number of digits before the decimal point: 1,2,0,0,5 with 3 gives 120.05.
    fiveDigits.point = 3;
    fiveDigits.prefix = "k";
    fiveDigits.unit = "ohm";
    fiveDigits.light(Symbol::Relative, true);
    fiveDigits.light(Symbol::Min, true);
    // A value too large for the display, such as 1e6, becomes the overload text 0L. AC has a field
    // of its own and is not repeated among the flags, and these come in a fixed order: hold and
    // auto are passed in, auto,hold comes out.
    const struct {
        MeterReading reading;
        const char* line;
    } cases[] = {
        {*decodeLcdPacket(
             encodePacket(displayForValue(-12.34, lcdFlag(Milli) | lcdFlag(Volt) | lcdFlag(Ac) |
                                                      lcdFlag(Hold) | lcdFlag(Auto)))),
         "reading=-12.34\tunit=mV\toverload=0\tac=1\tflags=auto,hold\n"},
        {*decodeLcdPacket(encodePacket(displayForValue(1e6, lcdFlag(Kilo) | lcdFlag(Ohm)))),
         "reading=0L\tunit=kohm\toverload=1\tac=0\tflags=\n"},
        {fiveDigits, "reading=120.05\tunit=kohm\toverload=0\tac=0\tflags=relative,min\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cli::neutralReadingLine(c.reading), c.line);
}

TEST_F(Decode, UnreadableInputIsAOneLineError) {
    EXPECT_EQ(decode("missing.bin"), 1);
    EXPECT_EQ(out.str(), "");
    const std::string message = err.str();
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);

    // On Linux a folder can be opened for reading and only the read fails, so this takes another
    // error path than the missing file.
    fs::create_directory(home / "folder");
    EXPECT_EQ(decode("folder"), 1);
    EXPECT_NE(err.str().find("Is a directory"), std::string::npos) << err.str();
}

TEST_F(Decode, ShippedSampleCoversEveryFunctionOfTheMeter) {
    const fs::path sample = fs::path(ZRM_SOURCE_DIR) / "samples" / "meter-tour.bin";
    out.str({});
    ASSERT_EQ(cli::runDecode({"--home", home.string(), sample.string()}, out, err), 0);
    std::set<std::string> units;
    std::int32_t flagsSeen = 0;
    bool overload = false, negative = false;
    for (const auto& line : lines()) {
        ASSERT_NE(line, "rejected");
        ASSERT_EQ(line.rfind("incomplete", 0), std::string::npos);
        // The 6 is the length of the searched text, tab included, so the unit starts right behind
        // the equals sign and runs to the next tab.
        const auto unitAt = line.find("\tunit=") + 6;
        units.insert(line.substr(unitAt, line.find('\t', unitAt) - unitAt));
        // The text after "flags=" starts at 6, and stoi stops at the tab behind the number. OR-ing
        // collects the flags of the whole tour.
        flagsSeen |= std::stoi(line.substr(6));
        overload |= line.find("reading=99999\t") != std::string::npos;
        negative |= line.find("reading=-") != std::string::npos;
    }
    const std::set<std::string> all = {"V",  "mV", "uA", "mA",  "A",   "ohm", "Kohm", "Mohm",
                                       "nF", "uF", "Hz", "KHz", "MHz", "%",   "C"};
    // Comparing whole sets fails for a unit the tour lacks as well as for one nobody expected.
    EXPECT_EQ(units, all);
    using namespace LcdBit;
    for (int bit : {LowBattery, Hold, Beeper, Diode, Rs232, Auto, Dc, Ac, Minus})
        EXPECT_TRUE(hasFlag(flagsSeen, bit)) << "bit " << bit;
    EXPECT_TRUE(overload);
    EXPECT_TRUE(negative);
}

TEST(Sample, TourBytesMatchTheShippedSample) {
    std::ostringstream out, err;
    ASSERT_EQ(cli::runSample({}, out, err), 0);
    std::ifstream shipped(fs::path(ZRM_SOURCE_DIR) / "samples" / "meter-tour.bin",
                          std::ios::binary);
    // Stream buffer iterators copy the bytes as they are; formatted input would skip those that
    // look like white space.
    const std::string expected((std::istreambuf_iterator<char>(shipped)), {});
    EXPECT_EQ(out.str(), expected) << "regenerate with: zrm-cli sample > samples/meter-tour.bin";
    EXPECT_EQ(out.str().size(), scenarioLength("tour") * 14);
}

} // namespace
} // namespace zrm
