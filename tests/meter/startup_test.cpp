/*
 * Checks what start-up makes of a settings file. Each fixture test gets a temporary folder of its
 * own, puts a ZRM.ini there or leaves it out, runs the initialisation on a new MeterState and
 * compares the settings and the first reading that result. Initialisation takes only the state and
 * the folder path, so the file has to be complete on disk before start() is called. The two tests
 * without the fixture pass their table rows straight to the unit-text lookup and to the meter-name
 * check.
 */
#include "base/inifile.h"
#include "base/quantities.h"
#include "base/startup.h"

#include "meter/meterstate.h"
#include "tests/testmeter.h"

#include "tests/support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <string>

namespace zrm {
namespace {

namespace fs = std::filesystem;

class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override { m_folder = test::makeTempFolder("zrm-startup"); }
    void TearDown() override { fs::remove_all(m_folder); }

    // Opening the stream truncates the file, so a table test can call this once per row in the
    // same folder without keys of an earlier row surviving. The temporary stream ends with its
    // statement, which flushes and closes the file before start() reads it. Binary mode keeps the
    // \r\n of some rows as written.
    MeterState startWith(const std::string& iniContent) {
        std::ofstream(m_folder + "/ZRM.ini", std::ios::binary) << iniContent;
        return start();
    }
    // The suffix is appended to the folder path as it stands; passing "/" gives a path with a
    // trailing separator.
    MeterState start(const std::string& suffix = "") {
        // A std::list does not move its elements when it grows, so contexts handed to earlier
        // states stay where they are while later starts add more.
        MeterState state{m_contexts.emplace_back()};
        test::initialise(state, m_folder + suffix);
        return state;
    }

    std::string m_folder;
    std::list<AppContext> m_contexts; // each start's own, for as long as the test runs
};

// No ZRM.ini exists here, so each value below is a default, and the last check makes sure that
// reading the defaults did not create the file.
TEST_F(StartupTest, EmptyFolderStartsWithDefaults) {
    const auto state = start();
    const Settings& s = state.context.settings;
    EXPECT_EQ(s.IniSection, "ZRM");
    EXPECT_EQ(s.IniPath, m_folder + "/ZRM.ini");
    EXPECT_EQ(s.ProgramFolder, m_folder);
    EXPECT_EQ(s.of(Quantity::Voltage).LimitUnit, "mV");
    EXPECT_EQ(s.of(Quantity::Current).LimitUnit, "mA");
    EXPECT_EQ(s.of(Quantity::Capacitance).LimitUnit, "nF");
    EXPECT_EQ(s.of(Quantity::Resistance).LimitUnit, "ohm");
    EXPECT_EQ(s.of(Quantity::Frequency).LimitUnit, "Hz");
    EXPECT_EQ(s.of(Quantity::Temperature).LimitUnit, "C");
    EXPECT_EQ(s.of(Quantity::Voltage).LimitLow, 0);
    EXPECT_EQ(s.of(Quantity::Temperature).LimitHigh, 0);
    EXPECT_FALSE(s.TempKType);
    EXPECT_FALSE(s.FreqAdapter);
    EXPECT_EQ(s.BufferSize, 1000);

    const CurrentReading& r = state.reading;
    // Before a packet arrives the reading stands on temperature. That agrees with DeriveUnit,
    // which takes a display with no unit symbol lit as temperature and gives values up to 200 C a
    // full scale of 200.
    EXPECT_EQ(r.TempUnitLetter, "C");
    EXPECT_EQ(r.ReadingUnit, "C");
    EXPECT_EQ(r.UnitText, "C");
    EXPECT_EQ(r.ActiveLimitLow, 0);
    EXPECT_EQ(r.ActiveLimitHigh, 0);
    EXPECT_EQ(r.AnalogFullScale, 200);

    EXPECT_FALSE(state.run.OneSampleRequest);
    EXPECT_FALSE(state.samples.RecordingUnsaved);
    EXPECT_EQ(state.samples.LogFileNumber, 0);
    EXPECT_EQ(state.graph.GraphXZoom, 10.0);
    EXPECT_EQ(state.graph.GraphYZoom, 10.0);
    EXPECT_EQ(state.graph.GraphPrevValue, 0.0);

    EXPECT_FALSE(fs::exists(s.IniPath)) << "start-up must not write the settings file";
}

TEST_F(StartupTest, SettingsLinesAsTheyAreWritten) {
    struct Case {
        const char* content;
        // A function per row, because the rows look at different fields and a plain expected value
        // would not fit them all.
        std::function<void(const MeterState&)> check;
    };
    const Case cases[] = {
        {"[ZRM]\r\niC=1\r\nvC_l=-10\r\nvC_h=50\r\nvV_l=-99\r\n",
         [](const MeterState& s) {
             // iC=1 selects the second temperature unit. The reading starts on temperature, so the
             // vC limits -10 and 50 become the active ones, and the voltage limit -99 from the
             // same file must not appear there.
             EXPECT_EQ(s.context.settings.of(Quantity::Temperature).LimitUnit, "F");
             EXPECT_EQ(s.reading.TempUnitLetter, "F");
             EXPECT_EQ(s.reading.ReadingUnit, "F");
             EXPECT_EQ(s.reading.UnitText, "F");
             EXPECT_EQ(s.reading.ActiveLimitLow, -10);
             EXPECT_EQ(s.reading.ActiveLimitHigh, 50);
         }},
        {"[ZRM]\r\nV= 1\r\nvV_l=-20\r\n",
         [](const MeterState& s) {
             // The space after the equals sign in "V= 1" is skipped; the value still reads as 1
             // and selects "V".
             EXPECT_EQ(s.context.settings.of(Quantity::Voltage).UnitSel, 1);
             EXPECT_EQ(s.context.settings.of(Quantity::Voltage).LimitUnit, "V");
             EXPECT_EQ(s.context.settings.of(Quantity::Voltage).LimitLow, -20);
         }},
        {"[ZRM]\nC_K=2\nF_A=1\n",
         [](const MeterState& s) {
             // C_K=2 switches on just as F_A=1 does, so the value need not be exactly 1.
             EXPECT_TRUE(s.context.settings.TempKType);
             EXPECT_TRUE(s.context.settings.FreqAdapter);
         }},
        {"[ZRM]\nC_K=0\nF_A=-1\n",
         [](const MeterState& s) {
             // Being non-zero is not enough: -1 leaves the switch off, as 0 does.
             EXPECT_FALSE(s.context.settings.TempKType);
             EXPECT_FALSE(s.context.settings.FreqAdapter);
         }},
        {"[ZRM]\nO=3\nHz=2\niC=-1\n",
         [](const MeterState& s) {
             // A selection with no unit behind it is kept as read, 3 for O and -1 for iC, and only
             // the unit text comes out empty. Hz=2 is still a valid choice and gives "MHz".
             EXPECT_EQ(s.context.settings.of(Quantity::Resistance).UnitSel, 3);
             EXPECT_EQ(s.context.settings.of(Quantity::Resistance).LimitUnit, "");
             EXPECT_EQ(s.context.settings.of(Quantity::Frequency).LimitUnit, "MHz");
             EXPECT_EQ(s.context.settings.of(Quantity::Temperature).LimitUnit, "");
             EXPECT_EQ(s.reading.UnitText, "");
             // Quantities whose keys are absent keep their defaults, whatever the other lines
             // hold.
             EXPECT_EQ(s.context.settings.of(Quantity::Voltage).LimitUnit, "mV");
             EXPECT_EQ(s.context.settings.of(Quantity::Current).LimitUnit, "mA");
             EXPECT_EQ(s.context.settings.of(Quantity::Capacitance).LimitUnit, "nF");
         }},
        {"[zRm]\nbaud=9600\nv=1\nO=2\nvfilesize= 250\n",
         [](const MeterState& s) {
             // Section and key names match in either case: [zRm], v and vfilesize reach the same
             // fields as ZRM, V and vFileSize. The baud line before them does no harm.
             EXPECT_EQ(s.context.settings.of(Quantity::Voltage).LimitUnit, "V");
             EXPECT_EQ(s.context.settings.of(Quantity::Resistance).LimitUnit, "Mohm");
             EXPECT_EQ(s.context.settings.BufferSize, 250);
         }},
    };
    for (const Case& c : cases) {
        // The checks run inside lambdas shared by no loop variable, so the trace is what tells
        // which row a failure belongs to.
        SCOPED_TRACE(c.content);
        c.check(startWith(c.content));
    }
}

TEST_F(StartupTest, EachLimitKeyFillsItsOwnField) {
    // Fourteen different numbers, lows 1 to 7 and highs 11 to 17, so two swapped keys or a low
    // stored as a high show up as a wrong value.
    const auto state =
        startWith("[ZRM]\n"
                  "vV_l=1\nvA_l=2\nvF_l=3\nvO_l=4\nvHz_l=5\nvP_l=6\nvC_l=7\n"
                  "vV_h=11\nvA_h=12\nvF_h=13\nvO_h=14\nvHz_h=15\nvP_h=16\nvC_h=17\n");
    const Settings& s = state.context.settings;
    EXPECT_EQ(s.of(Quantity::Voltage).LimitLow, 1);
    EXPECT_EQ(s.of(Quantity::Current).LimitLow, 2);
    EXPECT_EQ(s.of(Quantity::Capacitance).LimitLow, 3);
    EXPECT_EQ(s.of(Quantity::Resistance).LimitLow, 4);
    EXPECT_EQ(s.of(Quantity::Frequency).LimitLow, 5);
    EXPECT_EQ(s.of(Quantity::Duty).LimitLow, 6);
    EXPECT_EQ(s.of(Quantity::Temperature).LimitLow, 7);
    EXPECT_EQ(s.of(Quantity::Voltage).LimitHigh, 11);
    EXPECT_EQ(s.of(Quantity::Current).LimitHigh, 12);
    EXPECT_EQ(s.of(Quantity::Capacitance).LimitHigh, 13);
    EXPECT_EQ(s.of(Quantity::Resistance).LimitHigh, 14);
    EXPECT_EQ(s.of(Quantity::Frequency).LimitHigh, 15);
    EXPECT_EQ(s.of(Quantity::Duty).LimitHigh, 16);
    EXPECT_EQ(s.of(Quantity::Temperature).LimitHigh, 17);
    // The active pair is the temperature one, 7 and 17, since the reading starts on temperature.
    EXPECT_EQ(state.reading.ActiveLimitLow, 7);
    EXPECT_EQ(state.reading.ActiveLimitHigh, 17);
}

TEST_F(StartupTest, OutOfRangeValuesAreClampedNotWrapped) {
    const auto state = startWith("[ZRM]\nV=65537\nA=-65535\nvV_l=-40000\nvV_h=40000\n"
                                 "vC_h=99999999999999\nvC_l=-32768\n");
    const Settings& s = state.context.settings;
    // Wrapped to 16 bits, 65537 would be 1 and select "V"; -65535 would be 1 too.
    EXPECT_EQ(s.of(Quantity::Voltage).UnitSel, 32767);
    // The clamped 32767 names no unit, so the text is empty; a wrapped 1 would have given "V".
    EXPECT_EQ(s.of(Quantity::Voltage).LimitUnit, "");
    EXPECT_EQ(s.of(Quantity::Current).UnitSel, -32768);
    EXPECT_EQ(s.of(Quantity::Current).LimitUnit, "");
    EXPECT_EQ(s.of(Quantity::Voltage).LimitLow, -32768);
    EXPECT_EQ(s.of(Quantity::Voltage).LimitHigh, 32767);
    // 99999999999999 does not fit 32 bits either, so the clamp has to work on the number before it
    // is narrowed.
    EXPECT_EQ(s.of(Quantity::Temperature).LimitHigh, 32767);
    // -32768 is the lower bound itself and passes unchanged.
    EXPECT_EQ(s.of(Quantity::Temperature).LimitLow, -32768);
}

// Zero, negative and non-numeric sizes fall back to 1000 instead of being raised to the smallest
// size, while 1 is accepted as it is. Sizes that are too large are cut to kMaxBufferSize, even
// when the digits exceed 64 bits.
TEST_F(StartupTest, FileSizeIsKeptWithinBounds) {
    struct {
        const char* text;
        std::int32_t expected;
    } const cases[] = {
        {"0", 1000},
        {"-5", 1000},
        {"abc", 1000},
        {"1", 1},
        {" 250", 250},
        {"10000000", kMaxBufferSize},
        {"10000001", kMaxBufferSize},
        {"99999999999999999999", kMaxBufferSize},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            startWith(std::string("[ZRM]\nvFileSize=") + c.text + "\n").context.settings.BufferSize,
            c.expected)
            << c.text;
    }
}

// The folder already ends in a separator here, and the path must not become "//ZRM.ini".
TEST_F(StartupTest, SettingsPathJoinsTheFolderOnce) {
    EXPECT_EQ(start("/").context.settings.IniPath, m_folder + "/ZRM.ini");
}

// Selections count from 0. One outside a quantity's choices, negative or too large, gives an empty
// text, and Duty has none even for 0.
TEST(LimitUnitText, NamesEachChoiceAndNothingElse) {
    struct {
        Quantity quantity;
        int selection;
        const char* expected;
    } const cases[] = {
        {Quantity::Voltage, 0, "mV"},      {Quantity::Voltage, 1, "V"},
        {Quantity::Voltage, 2, ""},        {Quantity::Current, 0, "mA"},
        {Quantity::Current, 1, "A"},       {Quantity::Capacitance, 0, "nF"},
        {Quantity::Capacitance, 1, "uF"},  {Quantity::Resistance, 0, "ohm"},
        {Quantity::Resistance, 1, "kohm"}, {Quantity::Resistance, 2, "Mohm"},
        {Quantity::Resistance, 3, ""},     {Quantity::Frequency, 0, "Hz"},
        {Quantity::Frequency, 1, "kHz"},   {Quantity::Frequency, 2, "MHz"},
        {Quantity::Temperature, 0, "C"},   {Quantity::Temperature, 1, "F"},
        {Quantity::Temperature, -1, ""},   {Quantity::Temperature, 32767, ""},
        {Quantity::Duty, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(limitUnitText(c.quantity, c.selection), c.expected)
            << static_cast<int>(c.quantity) << " " << c.selection;
}

// The first meter's name comes from the Name key; anything that could not
// serve as a folder name, a topic level or a column title gives the default.
TEST(MeterName, TheNameKeyNamesTheFirstMeterWhenItIsAName) {
    // The rows mark the edges of a valid name: 32 characters pass and 33 fall back to M1. Spaces
    // around the name are trimmed, so " V1 " gives V1, but a space inside, "../" or a non-ASCII
    // byte rejects the whole name rather than being stripped from it.
    const struct {
        const char* ini;
        const char* expected;
    } cases[] = {
        {"[ZRM]\n", "M1"},
        {"[ZRM]\nName=bench_2\n", "bench_2"},
        {"[ZRM]\nName= V1 \n", "V1"},
        {"[ZRM]\nName=\n", "M1"},
        {"[ZRM]\nName=../data\n", "M1"},
        {"[ZRM]\nName=two words\n", "M1"},
        {"[ZRM]\nName=Spannung\xc3\xa4\n", "M1"},
        {"[ZRM]\nName=abcdefghijabcdefghijabcdefghij12\n", "abcdefghijabcdefghijabcdefghij12"},
        {"[ZRM]\nName=abcdefghijabcdefghijabcdefghij123\n", "M1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstMeterName(IniFile::withContent("ZRM.ini", "ZRM", c.ini)), c.expected)
            << c.ini;
}

} // namespace
} // namespace zrm
