/*
 * Checks the text forms of a log in both directions: header, record line, list row, dates and
 * minimum or maximum values are written and compared letter by letter, and texts are parsed back
 * into values. The tests walk tables of cases and work in memory, without a file. kRows serves two
 * of them, one that formats its readings and one that parses the resulting lines, so writer and
 * parser are held to the same text.
 */
#include "base/numbertext.h"
#include "files/logformat.h"

#include "tests/support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace zrm {
namespace {

using namespace std::chrono;

using test::at;

// Day, hour, minute and second are single digits in one form or the other, which shows the
// padding: 12/5/2026 3:04:05 PM in a record, 12/05 15:04:05 in the list.
const DateTime kAfternoon = at(2026, 12, 5, 15, 4, 5);

TEST(LogFormat, HeaderLine) {
    EXPECT_EQ(logHeaderLine(), "\"ZRM log file!!!\"\r\n");
    EXPECT_TRUE(isLogHeader(logHeaderLine()));
    // Text after the closing quote is accepted, so a header is known by how the line begins.
    // Capitals and the number of exclamation marks must match.
    EXPECT_TRUE(isLogHeader("\"ZRM log file!!!\",\"more\""));
    EXPECT_FALSE(isLogHeader("\"ZRM LOG FILE!!!\"\r\n"));
    EXPECT_FALSE(isLogHeader("\"ZRM log file!!\""));
    EXPECT_FALSE(isLogHeader(""));
}

TEST(LogFormat, UsDateTimeRoundTrip) {
    // The hours are chosen around the turns of the 12-hour clock: 0 is written as 12 AM, 12 as 12
    // PM and 13 as 1 PM. Years are filled up to four digits, so 999 gives 0999.
    struct {
        DateTime time;
        const char* text;
    } const cases[] = {
        {kAfternoon, "12/5/2026 3:04:05 PM"},
        {at(2026, 1, 2, 0, 0, 0), "1/2/2026 12:00:00 AM"},
        {at(2026, 1, 2, 0, 59, 59), "1/2/2026 12:59:59 AM"},
        {at(2026, 1, 2, 12, 0, 0), "1/2/2026 12:00:00 PM"},
        {at(2026, 1, 2, 11, 59, 59), "1/2/2026 11:59:59 AM"},
        {at(2026, 10, 31, 23, 59, 59), "10/31/2026 11:59:59 PM"},
        {at(2024, 2, 29, 9, 5, 9), "2/29/2024 9:05:09 AM"},
        {at(999, 7, 4, 13, 0, 0), "7/4/0999 1:00:00 PM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(usDateTimeText(c.time), c.text);
        EXPECT_EQ(parseUsDateTime(c.text), c.time) << c.text;
    }
}

TEST(LogFormat, UsDateTimeParseToleratesHarmlessVariants) {
    EXPECT_EQ(parseUsDateTime("12/05/2026 03:04:05 PM"), kAfternoon);
    EXPECT_EQ(parseUsDateTime(" 12/5/2026 3:04:05 pm "), kAfternoon);
    // A date without a time means midnight.
    EXPECT_EQ(parseUsDateTime("12/5/2026"), at(2026, 12, 5, 0, 0, 0));
}

TEST(LogFormat, UsDateTimeParseRejectsGarbage) {
    // The day must exist in its year: 2/29/2025 fails here, while 2/29/2024 passes above. Hours
    // run from 1 to 12, so 0 and 13 fail, and a time needs two-digit minutes and seconds, AM or
    // PM, and a single blank before it.
    const char* const cases[] = {
        "",
        "garbage",
        "2/30/2026 1:00:00 AM",
        "2/29/2025 1:00:00 AM",
        "13/1/2026 1:00:00 AM",
        "0/1/2026 1:00:00 AM",
        "1/0/2026 1:00:00 AM",
        "123/1/2026 1:00:00 AM",
        "1/1/26 1:00:00 AM",
        "1/1/20266 1:00:00 AM",
        "1/1/2026 0:00:00 AM",
        "1/1/2026 13:00:00 PM",
        "1/1/2026 1:60:00 AM",
        "1/1/2026 1:00:60 AM",
        "1/1/2026 1:0:00 AM",
        "1/1/2026 1:00:00",
        "1/1/2026 1:00:00 XM",
        "1/1/2026 1:00:00 AMX",
        "1/1/2026  1:00:00 AM",
        "1/1/2026 1:00:00 AM extra",
        "-1/1/2026 1:00:00 AM",
        "2026-01-01 01:00:00",
        "1/1/2026 15:04:05",
    };
    for (const char* text : cases)
        EXPECT_FALSE(parseUsDateTime(text).has_value()) << '"' << text << '"';
}

TEST(LogFormat, ListTimeRoundTrip) {
    struct {
        DateTime time;
        const char* text;
        // Month, day, hour, minute, second. The text carries no year, so 02/29 has to be accepted
        // without knowing whether the year is a leap year.
        ListTime parts;
    } const cases[] = {
        {kAfternoon, "12/05 15:04:05", {12, 5, 15, 4, 5}},
        {at(2026, 3, 7, 9, 5, 1), "03/07 09:05:01", {3, 7, 9, 5, 1}},
        {at(2026, 1, 1, 0, 0, 0), "01/01 00:00:00", {1, 1, 0, 0, 0}},
        {at(2024, 2, 29, 23, 59, 59), "02/29 23:59:59", {2, 29, 23, 59, 59}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listTimeText(c.time), c.text);
        EXPECT_EQ(parseListTime(c.text), c.parts) << c.text;
    }
    // This form has fixed widths: "3/07" and a trailing blank fail, although the parser for record
    // times tolerates the like.
    for (const char* bad :
         {"", "3/07 09:05:01", "02/30 00:00:00", "13/01 00:00:00", "12/31 24:00:00",
          "12/31 23:60:00", "12/31 23:59:5", "12-31 23:59:59", "12/31 23:59:59 "})
        EXPECT_FALSE(parseListTime(bad).has_value()) << '"' << bad << '"';
}

struct Row {
    std::int32_t number;
    bool ac;
    double value;
    // When set, the number is replaced by 0L and only its sign shows: 99999 gives " 0L" and -99999
    // gives "-0L".
    bool overload;
    const char* unit;
    const char* line;
    const char* listRow;
};

// A value that is not negative has a blank where the minus would stand, as in " 1.5" beside
// "-0.001". An empty unit still leaves the blank that separates it from the value.
const Row kRows[] = {
    {1, true, 1.5, false, "V", "1,\"AC\",\" 1.5\",\"V\",\"12/5/2026 3:04:05 PM\"\r\n",
     " 1\tAC  1.5 V\t12/05 15:04:05"},
    {1000, false, -0.001, false, "mV", "1000,\"\",\"-0.001\",\"mV\",\"12/5/2026 3:04:05 PM\"\r\n",
     " 1000\t-0.001 mV\t12/05 15:04:05"},
    {7, false, 9999, false, "ohm", "7,\"\",\" 9999\",\"ohm\",\"12/5/2026 3:04:05 PM\"\r\n",
     " 7\t 9999 ohm\t12/05 15:04:05"},
    {8, false, 99999, true, "Mohm", "8,\"\",\" 0L\",\"Mohm\",\"12/5/2026 3:04:05 PM\"\r\n",
     " 8\t 0L Mohm\t12/05 15:04:05"},
    {9, true, -99999, true, "mA", "9,\"AC\",\"-0L\",\"mA\",\"12/5/2026 3:04:05 PM\"\r\n",
     " 9\tAC -0L mA\t12/05 15:04:05"},
    {10, false, 0, false, "abcdef", "10,\"\",\" 0\",\"abcdef\",\"12/5/2026 3:04:05 PM\"\r\n",
     " 10\t 0 abcdef\t12/05 15:04:05"},
    {11, false, 12.5, false, "", "11,\"\",\" 12.5\",\"\",\"12/5/2026 3:04:05 PM\"\r\n",
     " 11\t 12.5 \t12/05 15:04:05"},
};

TEST(LogFormat, RecordLineAndListRow) {
    for (const auto& r : kRows) {
        EXPECT_EQ(recordLine(r.number, r.ac, r.value, r.overload, r.unit, kAfternoon), r.line);
        EXPECT_EQ(listRowText(r.number, r.ac, r.value, r.overload, r.unit, kAfternoon), r.listRow);
    }
}

TEST(LogFormat, RecordLineParsesBack) {
    for (const auto& r : kRows) {
        const auto record = parseLogRecord(r.line);
        ASSERT_TRUE(record.has_value()) << r.line;
        EXPECT_EQ(record->number, r.number);
        EXPECT_EQ(record->ac, r.ac);
        EXPECT_EQ(record->acMarker, r.ac ? "AC" : "");
        // The record keeps the value as text, so it is compared with text; from " 0L" the 99999
        // could not be recovered.
        EXPECT_EQ(record->valueText, valueFieldText(r.value, r.overload));
        EXPECT_EQ(record->unitText, r.unit);
        EXPECT_EQ(record->time, kAfternoon);
    }
}

TEST(LogFormat, SplitsFields) {
    // Blanks are trimmed outside quotes and kept inside, and a quoted comma does not split. Text
    // between a closing quote and the next comma is dropped, and an unclosed quote runs to the
    // end. A trailing comma adds an empty field, so "a," gives two, but a blank line gives none.
    struct {
        const char* line;
        std::vector<std::string> fields;
    } const cases[] = {
        {"1,\"AC\",\" 1.5\",\"V\",\"12/5/2026 3:04:05 PM\"\r",
         {"1", "AC", " 1.5", "V", "12/5/2026 3:04:05 PM"}},
        {"  7 ,\"a,b\", x y ,\"\"", {"7", "a,b", "x y", ""}},
        {"a,", {"a", ""}},
        {",,", {"", "", ""}},
        {"\"ab\"junk,c\r\n", {"ab", "c"}},
        {"\"never closed, at all", {"never closed, at all"}},
        {"", {}},
        {"   \r\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitLogFields(c.line), c.fields) << c.line;
}

TEST(LogFormat, AcMarkerMeansContainsAc) {
    // The result is dereferenced unchecked, which holds because the other four fields are valid; a
    // marker containing a quote could break that.
    const auto withMarker = [](const char* marker) {
        return parseLogRecord(std::string("1,\"") + marker +
                              "\",\" 1\",\"V\",\"1/1/2026 1:00:00 AM\"")
            ->ac;
    };
    EXPECT_TRUE(withMarker("AC"));
    EXPECT_TRUE(withMarker(" xACx"));
    EXPECT_FALSE(withMarker(""));
    EXPECT_FALSE(withMarker("ac"));
    EXPECT_FALSE(withMarker("DC"));
}

TEST(LogFormat, DamagedRecordsAreReported) {
    // A record needs exactly five fields, a number without sign that fits 32 bits (99999999999
    // does not) and a time that parses.
    const char* const cases[] = {
        "",
        "1,\"\",\" 1\",\"V\"",
        "1,\"\",\" 1\",\"V\",\"1/1/2026 1:00:00 AM\",\"extra\"",
        "x,\"\",\" 1\",\"V\",\"1/1/2026 1:00:00 AM\"",
        "-1,\"\",\" 1\",\"V\",\"1/1/2026 1:00:00 AM\"",
        "99999999999,\"\",\" 1\",\"V\",\"1/1/2026 1:00:00 AM\"",
        "1,\"\",\" 1\",\"V\",\"\"",
        "1,\"\",\" 1\",\"V\",\"garbage\"",
        "1,\"\",\" 1\",\"V\",\"2/30/2026 1:00:00 AM\"",
        "\"ZRM log file!!!\"",
    };
    for (const char* line : cases)
        EXPECT_FALSE(parseLogRecord(line).has_value()) << line;
    EXPECT_FALSE(logRecordFields("1,\"\",\" 1\",\"V\"").has_value());

    // The value is for the reader to interpret; a text that is no number is kept.
    const auto odd = parseLogRecord(" 2 ,\"\",\"abc\",\"V\",\"1/1/2026 1:00:00 AM\"");
    ASSERT_TRUE(odd.has_value());
    // Blanks around the unquoted number are ignored.
    EXPECT_EQ(odd->number, 2);
    EXPECT_EQ(odd->valueText, "abc");
}

TEST(LogFormat, MinMaxFormat) {
    // Values are rounded to four decimals, then trailing zeros go, but one decimal stays: 1.99999
    // becomes 2.0000 and then "2.0". Ties go to the even digit, so 0.00005 gives 0.0 and 0.00015
    // gives 0.0002. A negative value that rounds to zero loses its sign, and NaN shows as 0.0.
    struct {
        double value;
        const char* text;
    } const cases[] = {
        {5, "5.0"},
        {1.23456, "1.2346"},
        {-0.5, "-0.5"},
        {0, "0.0"},
        {-0.00001, "0.0"},
        {0.00005, "0.0"},
        {0.00015, "0.0002"},
        {2.00025, "2.0002"},
        {1.99999, "2.0"},
        {12.3, "12.3"},
        {1234.5, "1234.5"},
        {99999999999999.0, "99999999999999.0"},
        {1e20, "100000000000000000000.0"},
        {std::nan(""), "0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatMinMax(c.value), c.text) << c.value;
}

TEST(LogFormat, IgnoresTheUserLocale) {
    // German writes a decimal comma, so formatting that followed the locale would give 1234,5
    // below.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "C.UTF-8"))
        GTEST_SKIP() << "no locale to switch to";
    EXPECT_EQ(recordLine(1234, false, 1234.5, false, "V", kAfternoon),
              "1234,\"\",\" 1234.5\",\"V\",\"12/5/2026 3:04:05 PM\"\r\n");
    EXPECT_EQ(formatMinMax(1.25), "1.25");
    EXPECT_EQ(parseUsDateTime("12/5/2026 3:04:05 PM"), kAfternoon);
    // The locale belongs to the whole process and would carry over into later tests. The checks
    // above are EXPECT, not ASSERT, so this line is reached even if one fails.
    std::setlocale(LC_ALL, "C");
}

} // namespace
} // namespace zrm
