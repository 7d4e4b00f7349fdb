#pragma once

#include "base/datetime.h"
#include "files/localtimes.h"
#include "files/logformat.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zrm {

// Rows of the analysis-ready exports (CSV and JSON Lines) and of the live
// stream of the recorder: ISO 8601 times with the zone offset, values in the
// unprefixed unit, flags as flags.

// An instant to the millisecond.
using ExportTime = Instant;

struct ExportRow {
    std::string time;        // local, ISO 8601 with offset: "2026-07-03T23:58:30+02:00";
                             // live samples carry milliseconds ("…:30.250+02:00")
    std::string elapsed;     // seconds since the first row, plain decimal ("0", "61.25")
    std::int32_t number = 0; // the record number as in the file
    std::string value;       // plain decimal, as recorded where it was plain; empty for an overload
    std::string unit;        // as recorded
    std::string baseValue;   // exact plain decimal in baseUnit; empty for an overload or an
                             // unknown unit
    std::string baseUnit;    // V, A, ohm, F, Hz, %, °C or °F (UTF-8); empty for an unknown unit
    bool ac = false;
    bool overload = false;
};

// One sample as the recorder writes its record line.
struct RecordedSample {
    std::int32_t number = 0; // 1 to BufferSize
    bool ac = false;
    double value = 0.0; // LastValue, in unit
    bool overload = false;
    std::string unit;
    DateTime time{}; // the wall clock written to the file, to the second
};

// "2026-07-03T23:58:30+02:00": the wall clock at instant in the zone the TZ
// environment names (read when an ExportRowMaker is made); withMilliseconds
// adds ".mmm" after the seconds.
std::string isoLocalTime(ExportTime instant, bool withMilliseconds);

// The wall clock of instant, to the second: what the recorder stamps.
DateTime localSecondsOf(ExportTime instant);

// Makes the rows of one export or one live stream, in order: elapsed_s counts
// from the first row made; local times are resolved as LocalTimes says.
class ExportRowMaker {
  public:
    ExportRowMaker(); // rereads the time zone (TZ)

    // A record read from a log file; its local time gets the offset that was
    // in effect then, found with the records that follow where later is
    // given. Nothing for a value text that is neither a number nor an
    // overload ("0L").
    std::optional<ExportRow> fromLogRecord(const LogRecord& record, LaterTimes* later = nullptr);

    // The same from a line of a log file, into row, whose texts keep their
    // room from one row to the next. False for a damaged or blank line.
    bool fromLogLine(std::string_view line, ExportRow& row, LaterTimes* later = nullptr);

    // A sample as the recorder wrote it. With instant, the time is that
    // instant to the millisecond (a live clock); without, the sample's wall
    // clock to the second, resolved as for a log record without later ones.
    ExportRow fromSample(const RecordedSample& sample, std::optional<ExportTime> instant = {});

  private:
    // All but the times.
    bool convert(std::int32_t number, bool ac, std::string_view valueText,
                 std::string_view unitText, ExportRow& row);
    void setTimes(ExportRow& row, ZonedTime time, int milliseconds);

    LocalTimes m_zone;
    std::optional<std::int64_t> m_firstMs; // instant of the first row, ms since the epoch
};

enum class CsvDialect {
    Data,        // "," between fields, "." as decimal point
    Spreadsheet, // ";" between fields, "," as decimal separator
};

// The header row, without line end: time,elapsed_s,number,value,unit,
// base_value,base_unit,ac,overload (";" in the spreadsheet dialect).
std::string CsvHeaderLine(CsvDialect dialect);

// One CSV row, without line end. Flags are 1 or 0; a field holding the
// separator, a double quote or a line break is quoted. In the spreadsheet
// dialect a text that a spreadsheet would take for a formula (one starting
// with "=", "+", "-", "@", a tab or a CR) gets a leading apostrophe.
std::string FormatCsvLine(const ExportRow& row, CsvDialect dialect);
void appendCsvLine(std::string& out, const ExportRow& row, CsvDialect dialect);

// One JSON object, without line end, keys in the CSV's order; numbers as JSON
// numbers, null for the values of an overload (and for base_value and
// base_unit of an unknown unit), true/false for the flags. A non-empty device
// adds a "device" key last.
std::string FormatJsonLine(const ExportRow& row, std::string_view device = {});
void appendJsonLine(std::string& out, const ExportRow& row, std::string_view device = {});

// The status of a publisher as one JSON object: {"status":"online","device":"bench1"}.
std::string FormatStatusJson(std::string_view status, std::string_view device);

} // namespace zrm
