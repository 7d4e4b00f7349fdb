#pragma once

#include "base/datetime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zrm {

// The texts of the log files and of the list rows, and their parsing back.
// Everything here ignores the user's locale: "." is the decimal separator and
// the dates are written the US-English way on every machine.

inline constexpr std::string_view kLogHeaderText = "ZRM log file!!!";

// The first line of every log file: the header text in double quotes, CRLF.
std::string logHeaderLine();

// Whether the first field of a line is exactly the header text (same case).
bool isLogHeader(std::string_view line);

// Field 3 of a record: the number text of the value, or for an overload the
// sign ("-" for a negative value, a blank otherwise) followed by "0L".
std::string valueFieldText(double value, bool overload);

// One record line, CRLF included: number,"AC" or "",value,unit,time. The unit
// is written whole, however long.
std::string recordLine(std::int32_t number, bool ac, double value, bool overload,
                       std::string_view unit, DateTime time);

// The recorder's row for the list grid, three tab-separated cells:
// " 12", "AC  1.5 V" (or " 0L V" for an overload) and "12/05 15:04:05".
std::string listRowText(std::int32_t number, bool ac, double value, bool overload,
                        std::string_view unit, DateTime time);

// "M/D/YYYY h:mm:ss AM": no leading zeros on month, day and hour; 12 AM is
// midnight, 12 PM noon. Years below 1000 are padded to four digits.
std::string usDateTimeText(DateTime time);

// The inverse of usDateTimeText. Also takes two-digit month, day and hour,
// blanks around the text, lower-case am/pm, and a date alone (midnight).
// Nothing for any other text or an impossible date such as 2/30/2026.
std::optional<DateTime> parseUsDateTime(std::string_view text);

// "mm/dd hh:MM:ss", two digits each, 24-hour clock.
std::string listTimeText(DateTime time);
// The same appended to out.
void appendListTimeText(std::string& out, DateTime time);

struct ListTime {
    int month = 0, day = 0;               // 1-12, 1-31 (29 February allowed)
    int hour = 0, minute = 0, second = 0; // 0-23, 0-59, 0-59
    bool operator==(const ListTime&) const = default;
};

// The inverse of listTimeText; nothing for another form or out-of-range parts.
std::optional<ListTime> parseListTime(std::string_view text);

// The fields of one line. A field ends at a comma or at the line end; a field
// that starts with a double quote is read without its quotes, may contain
// commas, and ends at its closing quote (anything from there to the next comma
// is dropped); blanks around an unquoted field are trimmed. A line end left
// on the line (CR, LF or CRLF) is ignored. A blank line has no fields.
std::vector<std::string> splitLogFields(std::string_view line);

// The five fields of a record as the file holds them.
struct LogRecordFields {
    std::string number, acMarker, valueText, unitText, timeText;
};

// Nothing when the line has fewer or more than five fields.
std::optional<LogRecordFields> logRecordFields(std::string_view line);

struct LogRecord {
    std::int32_t number = 0;                   // 0 to 2147483647
    bool ac = false;                           // the marker contains "AC"
    std::string acMarker, valueText, unitText; // as read
    DateTime time{};
};

// The recorder's own form of a record split without copying: digits, then
// four quoted fields, nothing around the commas. False for any other form,
// which splitLogFields reads.
struct LogRecordView {
    std::string_view number, acMarker, valueText, unitText, timeText;
};
bool splitCanonicalRecord(std::string_view line, LogRecordView& record);

// A checked record. Nothing for a damaged one: not five fields, a record number
// that is not a decimal number, or a time that does not parse. The value text
// is not checked here; any text is a value to the reader.
std::optional<LogRecord> parseLogRecord(std::string_view line);

} // namespace zrm
