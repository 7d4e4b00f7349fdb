/*
 * Turns log records into text, for the lines of a log file and the rows of the list, and parses
 * such text back. Times are written by way of split, which parts a time into date and clock. They
 * are read back through Scanner, which remembers a failed step, so that a parser can run its steps
 * straight through and ask for the outcome at the end. Record lines have two readers:
 * splitCanonicalRecord accepts one strict form and copies nothing, while splitLogFields is
 * tolerant, copies its fields and carries logRecordFields and parseLogRecord. Nothing is kept
 * between calls.
 */
#include "files/logformat.h"

#include "base/numbertext.h"
#include "base/trim.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zrm {

using namespace std::chrono;

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Decimal digits of value, zero-padded on the left to at least width.
void appendPadded(std::string& out, long long value, int width) {
    // The sign does not count toward width: -5 at width 4 becomes "-0005".
    if (value < 0) {
        out += '-';
        value = -value;
    }
    // Room for the 19 digits of the largest long long, so the conversion cannot run out of space.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    const auto digits = static_cast<int>(res.ptr - buf);
    if (digits < width)
        out.append(static_cast<std::size_t>(width - digits), '0');
    out.append(buf, res.ptr);
}

std::string_view withoutLineEnd(std::string_view line) {
    // LF goes before CR so that a CRLF is removed whole. At most one of each is taken: "a\r\r\n"
    // keeps one CR.
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

struct Parts {
    year_month_day date;
    hh_mm_ss<seconds> time;
};

// floor goes to the earlier day even before 1970, so the clock part is never negative and stays
// below 24 hours.
Parts split(DateTime time) {
    const local_days day = floor<days>(time);
    return {year_month_day{day}, hh_mm_ss<seconds>{time - day}};
}

// Reads a text left to right; every step fails once one step has failed.
class Scanner {
  public:
    // Only a view is kept, so the characters must outlive the scanner.
    explicit Scanner(std::string_view text) : m_text(text) {}

    // An unsigned decimal number of minDigits to maxDigits digits.
    int number(std::size_t minDigits, std::size_t maxDigits) {
        std::size_t count = 0;
        while (count < maxDigits && m_pos + count < m_text.size() && isDigit(m_text[m_pos + count]))
            ++count;
        // One digit too many fails the step instead of being left for the next one: number(1, 2)
        // refuses "123" rather than reading 12. A failed step returns 0 and leaves the position
        // alone.
        if (count < minDigits || (m_pos + count < m_text.size() && isDigit(m_text[m_pos + count])))
            m_ok = false;
        if (!m_ok)
            return 0;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = value * 10 + (m_text[m_pos + i] - '0');
        m_pos += count;
        return value;
    }

    void literal(char c) {
        if (m_ok && m_pos < m_text.size() && m_text[m_pos] == c)
            ++m_pos;
        else
            m_ok = false;
    }

    // One of two words of equal length, either case; true for the second.
    bool choice(std::string_view first, std::string_view second) {
        // The whole rest is compared, so this has to be the last step of a parse. After a failure
        // the position may lie past the end, where substr would throw; the test of m_ok prevents
        // that.
        const std::string_view rest = m_ok ? m_text.substr(m_pos) : std::string_view{};
        const bool isSecond = sameLetters(rest, second);
        if (!isSecond && !sameLetters(rest, first))
            m_ok = false;
        m_pos += first.size();
        return isSecond;
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    bool done() const { return m_ok && atEnd(); }

  private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool sameLetters(std::string_view text, std::string_view word) {
        if (text.size() != word.size())
            return false;
        // Setting bit 0x20 maps an ASCII capital to its small letter: 'A' (0x41) and 'a' (0x61)
        // both give 0x61.
        for (std::size_t i = 0; i < word.size(); ++i)
            if ((text[i] | 0x20) != (word[i] | 0x20))
                return false;
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    // Once false it is never set back.
    bool m_ok = true;
};

} // namespace

std::string logHeaderLine() {
    std::string line = "\"";
    line += kLogHeaderText;
    line += '"';
    line += kLineEnd;
    return line;
}

bool isLogHeader(std::string_view line) {
    const auto fields = splitLogFields(line);
    // Quotes are gone after the split, so the header text also passes without them, and further
    // fields are ignored. A blank line has no front to look at, hence the test for empty.
    return !fields.empty() && fields.front() == kLogHeaderText;
}

std::string valueFieldText(double value, bool overload) {
    if (!overload)
        return numberText(value);
    return value < 0 ? "-0L" : " 0L";
}

// For example 12,"AC"," 0L","V","12/5/2026 3:04:05 PM". The unit is not escaped and must hold no
// double quote, as the readers end a field at the next one.
std::string recordLine(std::int32_t number, bool ac, double value, bool overload,
                       std::string_view unit, DateTime time) {
    std::string line = std::to_string(number);
    line += ac ? ",\"AC\",\"" : ",\"\",\"";
    line += valueFieldText(value, overload);
    line += "\",\"";
    line += unit;
    line += "\",\"";
    line += usDateTimeText(time);
    line += '"';
    line += kLineEnd;
    return line;
}

std::string listRowText(std::int32_t number, bool ac, double value, bool overload,
                        std::string_view unit, DateTime time) {
    std::string row = " " + std::to_string(number) + "\t";
    if (ac)
        row += "AC ";
    row += valueFieldText(value, overload);
    row += ' ';
    row += unit;
    row += '\t';
    row += listTimeText(time);
    return row;
}

std::string usDateTimeText(DateTime time) {
    const auto [date, clock] = split(time);
    const long long hour = clock.hours().count();
    std::string text;
    appendPadded(text, static_cast<unsigned>(date.month()), 1);
    text += '/';
    appendPadded(text, static_cast<unsigned>(date.day()), 1);
    text += '/';
    appendPadded(text, static_cast<int>(date.year()), 4);
    text += ' ';
    // Hours 0 and 12 both show as 12, and 15 shows as 3.
    appendPadded(text, hour % 12 == 0 ? 12 : hour % 12, 1);
    text += ':';
    appendPadded(text, clock.minutes().count(), 2);
    text += ':';
    appendPadded(text, clock.seconds().count(), 2);
    text += hour < 12 ? " AM" : " PM";
    return text;
}

std::optional<DateTime> parseUsDateTime(std::string_view text) {
    Scanner scan(trimSpaces(text));
    const int month = scan.number(1, 2);
    scan.literal('/');
    const int day = scan.number(1, 2);
    scan.literal('/');
    const int yearNumber = scan.number(4, 4);
    int hour = 0, minute = 0, second = 0;
    // A text that ends after the year keeps the zeros above, which is midnight. If the date part
    // has failed, done() below still refuses the text.
    if (!scan.atEnd()) {
        scan.literal(' ');
        const int hour12 = scan.number(1, 2);
        scan.literal(':');
        minute = scan.number(2, 2);
        scan.literal(':');
        second = scan.number(2, 2);
        scan.literal(' ');
        const bool pm = scan.choice("AM", "PM");
        // Checked before the modulo, which would turn 0 into 12 and 13 into 1. Then 12 AM gives 0,
        // 12 PM gives 12 and 3 PM gives 15.
        if (hour12 < 1 || hour12 > 12)
            return std::nullopt;
        hour = hour12 % 12 + (pm ? 12 : 0);
    }
    // Minutes and seconds need their own limits, since adding 60 minutes would just move the time
    // into the next hour.
    if (!scan.done() || minute > 59 || second > 59)
        return std::nullopt;
    const year_month_day date{year{yearNumber} / month / day};
    // Without this test 2/30/2026 would roll over to 2 March.
    if (!date.ok())
        return std::nullopt;
    return local_days{date} + hours{hour} + minutes{minute} + seconds{second};
}

void appendListTimeText(std::string& out, DateTime time) {
    const auto [date, clock] = split(time);
    // Every part has two digits: written straight, as the reader does this
    // for every record of a file.
    const auto two = [](unsigned value, char* at) {
        at[0] = static_cast<char>('0' + value / 10 % 10);
        at[1] = static_cast<char>('0' + value % 10);
    };
    // The template supplies the separators; the letters are overwritten at offsets 0, 3, 6, 9 and
    // 12. The append leaves out the terminating zero.
    char text[] = "mm/dd hh:MM:ss";
    two(static_cast<unsigned>(date.month()), text);
    two(static_cast<unsigned>(date.day()), text + 3);
    two(static_cast<unsigned>(clock.hours().count()), text + 6);
    two(static_cast<unsigned>(clock.minutes().count()), text + 9);
    two(static_cast<unsigned>(clock.seconds().count()), text + 12);
    out.append(text, sizeof text - 1);
}

std::string listTimeText(DateTime time) {
    std::string text;
    appendListTimeText(text, time);
    return text;
}

std::optional<ListTime> parseListTime(std::string_view text) {
    // Nothing is trimmed and every number needs exactly two digits, so only a text of 14
    // characters can pass.
    Scanner scan(text);
    ListTime t;
    t.month = scan.number(2, 2);
    scan.literal('/');
    t.day = scan.number(2, 2);
    scan.literal(' ');
    t.hour = scan.number(2, 2);
    scan.literal(':');
    t.minute = scan.number(2, 2);
    scan.literal(':');
    t.second = scan.number(2, 2);
    if (!scan.done() || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    // Without a year, 29 February has to be allowed: check against a leap year.
    if (!year_month_day{year{2000} / t.month / t.day}.ok())
        return std::nullopt;
    return t;
}

std::vector<std::string> splitLogFields(std::string_view line) {
    line = withoutLineEnd(line);
    std::vector<std::string> fields;
    // Has to come first, as the loop below yields at least one field, even for an empty line.
    if (trimSpaces(line).empty())
        return fields;
    std::size_t pos = 0;
    while (true) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        if (pos < line.size() && line[pos] == '"') {
            const auto close = line.find('"', pos + 1);
            if (close == std::string_view::npos) {
                // Without a closing quote the rest of the line is the field, commas included.
                fields.emplace_back(line.substr(pos + 1));
                pos = line.size();
            } else {
                fields.emplace_back(line.substr(pos + 1, close - pos - 1));
                // With no comma left, find gives npos, the largest value, and min turns it into
                // the line end.
                pos = std::min(line.find(',', close + 1), line.size());
            }
        } else {
            const auto end = std::min(line.find(',', pos), line.size());
            fields.emplace_back(trimSpaces(line.substr(pos, end - pos)));
            pos = end;
        }
        if (pos >= line.size())
            break;
        ++pos; // past the comma; a comma at the line end leaves one empty field
    }
    return fields;
}

std::optional<LogRecordFields> logRecordFields(std::string_view line) {
    auto fields = splitLogFields(line);
    if (fields.size() != 5)
        return std::nullopt;
    // The order follows the members of LogRecordFields, which is also the column order of the
    // file.
    return LogRecordFields{std::move(fields[0]), std::move(fields[1]), std::move(fields[2]),
                           std::move(fields[3]), std::move(fields[4])};
}

// The views point into line and last only as long as its characters. On false, record may be
// partly filled. A line end must already be gone, and the size of the number is left to the
// caller.
bool splitCanonicalRecord(std::string_view line, LogRecordView& record) {
    std::size_t pos = 0;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9')
        ++pos;
    if (pos == 0 || pos >= line.size() || line[pos] != ',')
        return false;
    record.number = line.substr(0, pos);
    std::string_view* quoted[] = {&record.acMarker, &record.valueText, &record.unitText,
                                  &record.timeText};
    // Each turn starts with pos on a comma. In 12,"AC", it goes from 2 to the quote at 3, finds
    // the closing quote at 6 and stops on the comma at 7.
    for (std::size_t i = 0; i < 4; ++i) {
        ++pos; // the comma
        if (pos >= line.size() || line[pos] != '"')
            return false;
        const auto close = line.find('"', pos + 1);
        if (close == std::string_view::npos)
            return false;
        *quoted[i] = line.substr(pos + 1, close - pos - 1);
        pos = close + 1;
        const bool last = i == 3;
        if (last ? pos != line.size() : (pos >= line.size() || line[pos] != ','))
            return false;
    }
    return true;
}

std::optional<LogRecord> parseLogRecord(std::string_view line) {
    auto fields = logRecordFields(line);
    if (!fields)
        return std::nullopt;
    const std::string& digits = fields->number;
    // from_chars alone would take "-5" and read "12x" as 12. With digits assured, the only failure
    // left to it is overflow, as for 2147483648.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    LogRecord record;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), record.number);
    if (res.ec != std::errc{})
        return std::nullopt;
    const auto time = parseUsDateTime(fields->timeText);
    if (!time)
        return std::nullopt;
    record.time = *time;
    // Must be read before the marker is moved away on the next line.
    record.ac = fields->acMarker.find("AC") != std::string::npos;
    record.acMarker = std::move(fields->acMarker);
    record.valueText = std::move(fields->valueText);
    record.unitText = std::move(fields->unitText);
    return record;
}

} // namespace zrm
