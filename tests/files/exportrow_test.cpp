#include "files/exportrow.h"

#include "tests/support.h"

#include <gtest/gtest.h>

#include <vector>

namespace zrm {
namespace {

using namespace std::chrono;

using test::at;

using test::ZoneGuard;
constexpr const char* kBerlin = test::kBerlinZone;
constexpr const char* kNewYork = test::kNewYorkZone;

LogRecord record(std::string valueText, std::string unit, DateTime time = at(2026, 7, 3, 12, 0, 0),
                 bool ac = false, std::int32_t number = 1) {
    LogRecord r;
    r.number = number;
    r.ac = ac;
    r.acMarker = ac ? "AC" : "";
    r.valueText = std::move(valueText);
    r.unitText = std::move(unit);
    r.time = time;
    return r;
}

TEST(ExportRow, ValuesInTheUnprefixedUnitExactly) {
    struct {
        const char *valueText, *unit;
        const char *value, *baseValue, *baseUnit;
    } const cases[] = {
        {" 230.5", "mV", "230.5", "0.2305", "V"},
        {" 4.7", "nF", "4.7", "0.0000000047", "F"},
        {" 3.3", "uF", "3.3", "0.0000033", "F"},
        {" 0.1", "mA", "0.1", "0.0001", "A"},
        {"-12.34", "uA", "-12.34", "-0.00001234", "A"},
        {" 1.5", "Kohm", "1.5", "1500", "ohm"},
        {" 1.5", "kohm", "1.5", "1500", "ohm"},
        {" 2.000", "MHz", "2.000", "2000000", "Hz"},
        {" 470", "Mohm", "470", "470000000", "ohm"},
        {" 50.1", "%", "50.1", "50.1", "%"},
        {" 21.5", "C", "21.5", "21.5", "\u00B0C"},
        {"-40", "F", "-40", "-40", "\u00B0F"},
        {" 0", "mV", "0", "0", "V"},
        {"-0.000", "V", "-0.000", "0", "V"},
        {" 123456789012345", "nF", "123456789012345", "123456.789012345", "F"},
        // Other writers' number texts are made plain.
        {" 1.5e3", "mV", "1500", "1.5", "V"},
        {"+.5", "V", "0.5", "0.5", "V"},
        {"007", "V", "7", "7", "V"},
        {" 2.", "kHz", "2", "2000", "Hz"},
        // A unit this meter does not have keeps its value without a base.
        {" 12", "dBm", "12", "", ""},
        {" 12", "xV", "12", "", ""},
        {" 12", "", "12", "", ""},
    };
    ExportRowMaker maker;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.valueText) + " " + c.unit);
        const auto row = maker.fromLogRecord(record(c.valueText, c.unit));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->value, c.value);
        EXPECT_EQ(row->unit, c.unit);
        EXPECT_EQ(row->baseValue, c.baseValue);
        EXPECT_EQ(row->baseUnit, c.baseUnit);
        EXPECT_FALSE(row->overload);
    }
}

TEST(ExportRow, OverloadsAcAndValuesThatAreNoNumbers) {
    ExportRowMaker maker;
    for (const char* text : {" 0L", "-0L", "10L"}) {
        const auto row = maker.fromLogRecord(record(text, "mV", at(2026, 7, 3, 12, 0, 0), true));
        ASSERT_TRUE(row) << text;
        EXPECT_TRUE(row->overload);
        EXPECT_TRUE(row->ac);
        EXPECT_EQ(row->value, "");
        EXPECT_EQ(row->baseValue, "");
        EXPECT_EQ(row->baseUnit, "V");
    }
    for (const char* text : {"", " ", "abc", "1.2.3", "1e", "0x10", "1e400", "nan", "1 2"})
        EXPECT_FALSE(maker.fromLogRecord(record(text, "V"))) << text;
}

TEST(ExportRow, RecordedSampleGivesTheRowOfItsLogLine) {
    const ZoneGuard zone(kBerlin);
    ExportRowMaker maker;
    const RecordedSample sample{7, true, -0.2305, false, "V", at(2026, 7, 3, 23, 58, 30)};
    const ExportRow row = maker.fromSample(sample);
    EXPECT_EQ(row.time, "2026-07-03T23:58:30+02:00");
    EXPECT_EQ(row.number, 7);
    EXPECT_EQ(row.value, "-0.2305");
    EXPECT_EQ(row.baseValue, "-0.2305");
    EXPECT_TRUE(row.ac);

    // A live clock: its instant, to the millisecond.
    const ExportTime instant = sys_days{2026y / 7 / 3} + 21h + 58min + 31s + 250ms;
    EXPECT_EQ(localSecondsOf(instant), at(2026, 7, 3, 23, 58, 31));
    const RecordedSample next{8, false, 0, true, "mV", localSecondsOf(instant)};
    const ExportRow live = maker.fromSample(next, instant);
    EXPECT_EQ(live.time, "2026-07-03T23:58:31.250+02:00");
    EXPECT_EQ(live.elapsed, "1.25");
    EXPECT_TRUE(live.overload);
    EXPECT_EQ(live.value, "");
}

// The times of a recording after a given record.
struct Later : LaterTimes {
    Later(const std::vector<DateTime>& times, std::size_t next) : times(times), index(next) {}
    std::optional<DateTime> next() override {
        if (index >= times.size())
            return std::nullopt;
        return times[index++];
    }
    const std::vector<DateTime>& times;
    std::size_t index;
};

// A recording across a clock change: the times it shows and the seconds since
// its first record.
struct ZoneCase {
    const char* name;
    const char* zone;
    std::vector<DateTime> wallClock;
    std::vector<const char*> iso;
    std::vector<const char*> elapsed;
};

TEST(ExportRow, LocalTimesCarryTheOffsetInEffect) {
    const ZoneCase cases[] = {
        {"summer",
         kBerlin,
         {at(2026, 7, 3, 23, 58, 30), at(2026, 7, 4, 0, 0, 0)},
         {"2026-07-03T23:58:30+02:00", "2026-07-04T00:00:00+02:00"},
         {"0", "90"}},
        {"Berlin spring",
         kBerlin,
         {at(2026, 3, 29, 1, 59, 59), at(2026, 3, 29, 3, 0, 0), at(2026, 3, 29, 3, 0, 1)},
         {"2026-03-29T01:59:59+01:00", "2026-03-29T03:00:00+02:00", "2026-03-29T03:00:01+02:00"},
         {"0", "1", "2"}},
        {"Berlin autumn, the hour repeated",
         kBerlin,
         {at(2026, 10, 25, 1, 59, 59), at(2026, 10, 25, 2, 30, 0), at(2026, 10, 25, 2, 59, 59),
          at(2026, 10, 25, 2, 0, 0), at(2026, 10, 25, 2, 30, 0), at(2026, 10, 25, 3, 0, 0)},
         {"2026-10-25T01:59:59+02:00", "2026-10-25T02:30:00+02:00", "2026-10-25T02:59:59+02:00",
          "2026-10-25T02:00:00+01:00", "2026-10-25T02:30:00+01:00", "2026-10-25T03:00:00+01:00"},
         {"0", "1801", "3600", "3601", "5401", "7201"}},
        {"Berlin autumn, a recording that starts in the repeated hour",
         kBerlin,
         {at(2026, 10, 25, 2, 10, 0), at(2026, 10, 25, 2, 5, 0)},
         {"2026-10-25T02:10:00+02:00", "2026-10-25T02:05:00+01:00"},
         {"0", "3300"}},
        {"New York spring",
         kNewYork,
         {at(2026, 3, 8, 1, 59, 59), at(2026, 3, 8, 3, 0, 0)},
         {"2026-03-08T01:59:59-05:00", "2026-03-08T03:00:00-04:00"},
         {"0", "1"}},
        {"New York autumn",
         kNewYork,
         {at(2026, 11, 1, 0, 59, 59), at(2026, 11, 1, 1, 30, 0), at(2026, 11, 1, 1, 15, 0),
          at(2026, 11, 1, 2, 0, 0)},
         {"2026-11-01T00:59:59-04:00", "2026-11-01T01:30:00-04:00", "2026-11-01T01:15:00-05:00",
          "2026-11-01T02:00:00-05:00"},
         {"0", "1801", "4501", "7201"}},
        {"New York winter, a recording over New Year",
         kNewYork,
         {at(2026, 12, 31, 23, 59, 59), at(2027, 1, 1, 0, 0, 0)},
         {"2026-12-31T23:59:59-05:00", "2027-01-01T00:00:00-05:00"},
         {"0", "1"}},
        // The repeated hour's second pass is told by the first record after
        // it: 02:59:59 followed by 03:00:00 is one second.
        {"Berlin autumn, a recording that starts in the second pass",
         kBerlin,
         {at(2026, 10, 25, 2, 59, 58), at(2026, 10, 25, 2, 59, 59), at(2026, 10, 25, 3, 0, 0)},
         {"2026-10-25T02:59:58+01:00", "2026-10-25T02:59:59+01:00", "2026-10-25T03:00:00+01:00"},
         {"0", "1", "2"}},
        {"Berlin autumn, a recording wholly inside the repeated hour",
         kBerlin,
         {at(2026, 10, 25, 2, 10, 0), at(2026, 10, 25, 2, 20, 0)},
         {"2026-10-25T02:10:00+02:00", "2026-10-25T02:20:00+02:00"},
         {"0", "600"}},
        {"New York autumn, a recording that starts in the second pass",
         kNewYork,
         {at(2026, 11, 1, 1, 59, 0), at(2026, 11, 1, 2, 0, 0)},
         {"2026-11-01T01:59:00-05:00", "2026-11-01T02:00:00-05:00"},
         {"0", "60"}},
        // A wall clock the spring change skipped (a file from another zone) is
        // the moment of the change: the times stay in order around it.
        {"Berlin spring, a skipped time",
         kBerlin,
         {at(2026, 3, 29, 1, 59, 59), at(2026, 3, 29, 2, 30, 0), at(2026, 3, 29, 3, 0, 0)},
         {"2026-03-29T01:59:59+01:00", "2026-03-29T03:00:00+02:00", "2026-03-29T03:00:00+02:00"},
         {"0", "1", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZoneGuard zone(c.zone);
        ExportRowMaker maker;
        for (std::size_t i = 0; i < c.wallClock.size(); ++i) {
            Later later{c.wallClock, i + 1};
            const auto row = maker.fromLogRecord(record(" 1", "V", c.wallClock[i]), &later);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->time, c.iso[i]) << i;
            EXPECT_EQ(row->elapsed, c.elapsed[i]) << i;
        }
    }
}

TEST(ExportRow, CsvDialectsAndJsonLines) {
    const ZoneGuard zone(kBerlin);
    ExportRowMaker maker;
    auto first = maker.fromLogRecord(record(" 230.5", "mV", at(2026, 7, 3, 23, 58, 30), true, 1));
    auto overload = maker.fromLogRecord(record("-0L", "V", at(2026, 7, 3, 23, 58, 31), false, 2));
    ASSERT_TRUE(first && overload);

    EXPECT_EQ(CsvHeaderLine(CsvDialect::Data),
              "time,elapsed_s,number,value,unit,base_value,base_unit,ac,overload");
    EXPECT_EQ(CsvHeaderLine(CsvDialect::Spreadsheet),
              "time;elapsed_s;number;value;unit;base_value;base_unit;ac;overload");

    EXPECT_EQ(FormatCsvLine(*first, CsvDialect::Data),
              "2026-07-03T23:58:30+02:00,0,1,230.5,mV,0.2305,V,1,0");
    EXPECT_EQ(FormatCsvLine(*first, CsvDialect::Spreadsheet),
              "2026-07-03T23:58:30+02:00;0;1;230,5;mV;0,2305;V;1;0");
    EXPECT_EQ(FormatCsvLine(*overload, CsvDialect::Data),
              "2026-07-03T23:58:31+02:00,1,2,,V,,V,0,1");

    EXPECT_EQ(FormatJsonLine(*first),
              R"({"time":"2026-07-03T23:58:30+02:00","elapsed_s":0,"number":1,"value":230.5,)"
              R"("unit":"mV","base_value":0.2305,"base_unit":"V","ac":true,"overload":false})");
    EXPECT_EQ(FormatJsonLine(*overload, "bench-3"),
              R"({"time":"2026-07-03T23:58:31+02:00","elapsed_s":1,"number":2,"value":null,)"
              R"("unit":"V","base_value":null,"base_unit":"V","ac":false,"overload":true,)"
              R"("device":"bench-3"})");

    // Texts from a damaged file stay one field and valid JSON.
    ExportRow odd = *first;
    odd.unit = "a;b,\"c\"\n\x01\xff";
    odd.baseUnit = "\u00B0C";
    EXPECT_EQ(FormatCsvLine(odd, CsvDialect::Spreadsheet),
              "2026-07-03T23:58:30+02:00;0;1;230,5;\"a;b,\"\"c\"\"\n\x01\xff\";0,2305;\u00B0C;1;0");
    EXPECT_NE(FormatJsonLine(odd).find(R"("unit":"a;b,\"c\"\n\u0001)"
                                       "\uFFFD"
                                       R"(","base_value":0.2305,"base_unit":"°C")"),
              std::string::npos);
    odd.baseUnit.clear();
    odd.baseValue.clear();
    EXPECT_NE(FormatJsonLine(odd).find(R"("base_value":null,"base_unit":null)"), std::string::npos);
}

TEST(ExportRow, TextsASpreadsheetWouldEvaluateAreKeptText) {
    ExportRowMaker maker;
    auto row = maker.fromLogRecord(record(" 1", "V"));
    ASSERT_TRUE(row);
    struct {
        const char* unit;
        const char* cell; // in the spreadsheet dialect
    } const cases[] = {
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"+1+2", "'+1+2"},
        {"-1+2", "'-1+2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"=a;b", "\"'=a;b\""},
        {"V=", "V="},
        {"mV", "mV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        row->unit = c.unit;
        const std::string line = FormatCsvLine(*row, CsvDialect::Spreadsheet);
        EXPECT_NE(line.find(std::string(";1;") + c.cell + ";"), std::string::npos) << line;
        // The data dialect and JSON Lines keep the text as it is.
        EXPECT_NE(FormatCsvLine(*row, CsvDialect::Data).find(std::string(",1,") + c.unit + ","),
                  std::string::npos);
    }
    // Numbers are numbers: a negative value keeps its sign.
    row->unit = "V";
    row->value = row->baseValue = "-1";
    EXPECT_NE(FormatCsvLine(*row, CsvDialect::Spreadsheet).find(";-1;V;-1;V;"), std::string::npos);
}

} // namespace
} // namespace zrm
