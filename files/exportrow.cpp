/*
 * Turns log lines, log records and live samples into export rows, and rows into CSV or JSON lines.
 * Each source passes through convert, which fills number, value and units, and then setTimes,
 * which fills the time text and the seconds since the maker's first row. That first instant is
 * kept in the maker, so rows have to be made in output order with one maker per export. Numbers
 * stay decimal texts all the way, so the append functions copy them without any rounding. The
 * append functions add to the caller's string and write no line end.
 */
#include "files/exportrow.h"

#include "files/exactdecimal.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace zrm {

using namespace std::chrono;

namespace {

// Strips spaces only; tabs and other white space stay and make the number or unit unknown.
std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Seconds to add to UTC for local time at that instant, so summer time is taken into account for
// each instant.
std::int64_t offsetAt(std::int64_t utcSeconds) {
    const auto t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// Writes exactly two characters and no NUL, which lets it fill in a template in place. Higher
// digits are dropped.
void twoDigits(char* at, unsigned value) {
    at[0] = static_cast<char>('0' + value / 10 % 10);
    at[1] = static_cast<char>('0' + value % 10);
}

void appendInteger(std::string& out, std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// A spreadsheet opening the file would evaluate a text cell that starts so.
bool looksLikeFormula(std::string_view field) {
    return !field.empty() &&
           std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos;
}

// A field is quoted only when it holds the separator, a quote or a line break, and inner quotes
// are doubled. The apostrophe that keeps a spreadsheet from evaluating the text goes inside the
// quotes: "-a;b" is written as "'-a;b" with both quotes around it.
void appendCsvField(std::string& out, std::string_view field, char separator, bool spreadsheet) {
    const bool formula = spreadsheet && looksLikeFormula(field);
    bool quoted = false;
    for (const char c : field)
        if (c == separator || c == '"' || c == '\r' || c == '\n') {
            quoted = true;
            break;
        }
    if (!quoted) {
        if (formula)
            out += '\'';
        out += field;
        return;
    }
    out += '"';
    if (formula)
        out += '\'';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// Numbers skip the formula check of appendCsvField, since an apostrophe would turn a negative
// reading into text. Only the part just added is searched for a point, so earlier fields keep
// theirs.
void appendNumber(std::string& out, std::string_view number, bool decimalComma) {
    const std::size_t at = out.size();
    out += number;
    if (decimalComma)
        std::replace(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), '.', ',');
}

// Written into one buffer and appended at once: this runs for every row.
void appendTimeText(std::string& out, ZonedTime time, int milliseconds) {
    using namespace std::chrono;
    const std::int64_t local = time.utc + time.offset;
    // Division rounds toward zero, so times before 1970 need one day less: local = -1 gives day -1
    // and clock 86399, which is 23:59:59 on 31 December 1969.
    const sys_days day{days{local / 86400 - (local % 86400 < 0 ? 1 : 0)}};
    const year_month_day date{day};
    const auto clock = static_cast<unsigned>(local - day.time_since_epoch().count() * 86400);
    const int yearNumber = static_cast<int>(date.year());
    if (yearNumber < 0 || yearNumber > 9999) {
        char year[16];
        std::snprintf(year, sizeof year, "%04d", yearNumber);
        out += year;
    } else {
        char year[4];
        twoDigits(year, static_cast<unsigned>(yearNumber) / 100);
        twoDigits(year + 2, static_cast<unsigned>(yearNumber) % 100);
        out.append(year, sizeof year);
    }
    // A template filled at fixed positions. Without milliseconds (a negative argument) the zone is
    // written from position 15 over the fraction, giving 21 characters in place of 25.
    char text[] = "-mm-ddThh:mm:ss.mmm+hh:mm";
    twoDigits(text + 1, unsigned(date.month()));
    twoDigits(text + 4, unsigned(date.day()));
    twoDigits(text + 7, clock / 3600);
    twoDigits(text + 10, clock / 60 % 60);
    twoDigits(text + 13, clock % 60);
    char* zone = text + 15;
    if (milliseconds >= 0) {
        text[16] = static_cast<char>('0' + milliseconds / 100);
        twoDigits(text + 17, static_cast<unsigned>(milliseconds) % 100);
        zone = text + 19;
    }
    const auto magnitude = static_cast<unsigned>(time.offset < 0 ? -time.offset : time.offset);
    zone[0] = time.offset < 0 ? '-' : '+';
    twoDigits(zone + 1, magnitude / 3600);
    // Needed for the short form, where this position still holds a letter of the template.
    zone[3] = ':';
    twoDigits(zone + 4, magnitude / 60 % 60);
    out.append(text, static_cast<std::size_t>(zone + 6 - text));
}

// Length of the valid UTF-8 sequence at text[i], or 0.
std::size_t utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned minimum = 0;
    unsigned code = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop reads on, so a sequence cut off at the end of the text counts as
    // invalid.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // The minimum refuses overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogates and
    // codes past U+10FFFF are no valid UTF-8 either.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// A JSON string; bytes that are not UTF-8 become U+FFFD.
void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t length = utf8Length(text, i);
        if (length == 0) {
            out += "\uFFFD";
            // Just one byte is skipped, so reading resumes at the next possible start; a cut-off
            // E2 82 gives two U+FFFD.
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// The text goes out unquoted, so it must already follow JSON's number grammar; convert sees to
// that. Empty stands for an overload or, for the base value, also an unknown unit.
void appendJsonNumberOrNull(std::string& out, const std::string& number) {
    out += number.empty() ? "null" : number;
}

} // namespace

std::string isoLocalTime(ExportTime instant, bool withMilliseconds) {
    // floor, not a cast, keeps the rest between 0 and 999 before 1970 too: -1 ms is second -1 plus
    // 999 ms.
    const auto whole = floor<seconds>(instant);
    const std::int64_t utc = whole.time_since_epoch().count();
    std::string iso;
    appendTimeText(iso, {utc, offsetAt(utc)},
                   withMilliseconds ? static_cast<int>((instant - whole).count()) : -1);
    return iso;
}

DateTime localSecondsOf(ExportTime instant) {
    const auto whole = floor<seconds>(instant);
    const std::int64_t utc = whole.time_since_epoch().count();
    // The result counts local clock seconds, not UTC, so it must not be mixed with instants.
    return DateTime{seconds{utc + offsetAt(utc)}};
}

ExportRowMaker::ExportRowMaker() = default;

// Elapsed time is taken from UTC, so a change to or from summer time makes no jump in it. The
// first call fixes the zero point; a row earlier than that gets a minus sign. A time without
// milliseconds (-1) counts as a full second.
void ExportRowMaker::setTimes(ExportRow& row, ZonedTime time, int milliseconds) {
    row.time.clear();
    appendTimeText(row.time, time, milliseconds);
    const std::int64_t instantMs = time.utc * 1000 + std::max(milliseconds, 0);
    if (!m_firstMs)
        m_firstMs = instantMs;
    const std::int64_t ms = instantMs - *m_firstMs;
    const std::int64_t magnitude = ms < 0 ? -ms : ms;
    row.elapsed.assign(ms < 0 ? "-" : "");
    appendInteger(row.elapsed, magnitude / 1000);
    std::int64_t fraction = magnitude % 1000;
    if (fraction != 0) {
        row.elapsed += '.';
        // Writes digits until the rest is zero, which leaves no trailing zeros: 250 gives "25" and
        // 5 gives "005", so 1250 ms reads "1.25" and 1005 ms "1.005".
        for (std::int64_t unit = 100; fraction != 0; unit /= 10) {
            row.elapsed += static_cast<char>('0' + fraction / unit);
            fraction %= unit;
        }
    }
}

// Fills all of the row but its times. Callers may reuse one row, so each field is set or cleared
// before the first return. On false the row is only partly filled and must not be written out.
bool ExportRowMaker::convert(std::int32_t number, bool ac, std::string_view valueText,
                             std::string_view unitText, ExportRow& row) {
    row.number = number;
    row.unit.assign(unitText);
    row.ac = ac;
    row.overload = valueText.find("0L") != std::string_view::npos;
    const auto scale = unitScale(trimBlanks(unitText));
    row.baseUnit.assign(scale ? scale->baseUnit : std::string_view{});
    row.value.clear();
    row.baseValue.clear();
    // An overload has no number: both values stay empty, but the units are kept.
    if (row.overload)
        return true;
    const std::string_view text = trimBlanks(valueText);
    auto d = readableNumber(text);
    if (!d)
        return false;
    // A text that is already valid JSON is kept as it stands, so "1.50" keeps its last zero; forms
    // such as "+1.5", ".5" or "2e3" are rewritten.
    if (isPlainJsonNumber(text))
        row.value.assign(text);
    else
        row.value = plainDecimalText(*d);
    if (scale) {
        // For "1.50" in mV the exponent goes from -2 to -5, and the base value becomes "0.0015" in
        // V. An unknown unit leaves the base value empty.
        d->exponent += scale->exponent;
        row.baseValue = plainDecimalText(std::move(*d));
    }
    return true;
}

// Tries the canonical layout first, which gives views into the line, and falls back to
// parseLogRecord when the split fails. A line that splits but has a bad number, time or value is
// refused without the second attempt. The time is resolved only after convert succeeds, so a
// refused line never becomes the zero point for elapsed time.
bool ExportRowMaker::fromLogLine(std::string_view line, ExportRow& row, LaterTimes* later) {
    LogRecordView view;
    if (splitCanonicalRecord(line, view)) {
        std::int32_t number = 0;
        const auto result =
            std::from_chars(view.number.data(), view.number.data() + view.number.size(), number);
        const auto time = parseUsDateTime(view.timeText);
        if (result.ec != std::errc{} || !time ||
            !convert(number, view.acMarker.find("AC") != std::string_view::npos, view.valueText,
                     view.unitText, row))
            return false;
        setTimes(row, m_zone.resolve(*time, later), -1);
        return true;
    }
    const auto record = parseLogRecord(line);
    if (!record || !convert(record->number, record->ac, record->valueText, record->unitText, row))
        return false;
    setTimes(row, m_zone.resolve(record->time, later), -1);
    return true;
}

std::optional<ExportRow> ExportRowMaker::fromLogRecord(const LogRecord& record, LaterTimes* later) {
    ExportRow row;
    if (!convert(record.number, record.ac, record.valueText, record.unitText, row))
        return std::nullopt;
    setTimes(row, m_zone.resolve(record.time, later), -1);
    return row;
}

ExportRow ExportRowMaker::fromSample(const RecordedSample& sample,
                                     std::optional<ExportTime> instant) {
    ExportRow row;
    // The recorder writes a number text or "0L", which always convert.
    convert(sample.number, sample.ac, valueFieldText(sample.value, sample.overload), sample.unit,
            row);
    // A known instant gives the exact offset and milliseconds. Without one, the sample's local
    // time goes through m_zone as for a log line, in whole seconds.
    if (instant) {
        const auto whole = floor<seconds>(*instant);
        const std::int64_t utc = whole.time_since_epoch().count();
        setTimes(row, {utc, offsetAt(utc)}, static_cast<int>((*instant - whole).count()));
    } else {
        setTimes(row, m_zone.resolve(sample.time, nullptr), -1);
    }
    return row;
}

// The names have to stay in the order in which appendCsvLine writes its fields. None contains a
// comma, so swapping the separators afterwards is enough.
std::string CsvHeaderLine(CsvDialect dialect) {
    std::string line = "time,elapsed_s,number,value,unit,base_value,base_unit,ac,overload";
    if (dialect == CsvDialect::Spreadsheet)
        std::replace(line.begin(), line.end(), ',', ';');
    return line;
}

void appendCsvLine(std::string& line, const ExportRow& row, CsvDialect dialect) {
    const bool spreadsheet = dialect == CsvDialect::Spreadsheet;
    // The semicolon goes with the decimal comma of this dialect; with a comma between fields,
    // "1,5" would split into two.
    const char separator = spreadsheet ? ';' : ',';
    appendCsvField(line, row.time, separator, spreadsheet);
    line += separator;
    appendNumber(line, row.elapsed, spreadsheet);
    line += separator;
    appendInteger(line, row.number);
    line += separator;
    appendNumber(line, row.value, spreadsheet);
    line += separator;
    appendCsvField(line, row.unit, separator, spreadsheet);
    line += separator;
    appendNumber(line, row.baseValue, spreadsheet);
    line += separator;
    appendCsvField(line, row.baseUnit, separator, spreadsheet);
    line += separator;
    line += row.ac ? '1' : '0';
    line += separator;
    line += row.overload ? '1' : '0';
}

std::string FormatCsvLine(const ExportRow& row, CsvDialect dialect) {
    std::string line;
    appendCsvLine(line, row, dialect);
    return line;
}

std::string FormatJsonLine(const ExportRow& row, std::string_view device) {
    std::string line;
    appendJsonLine(line, row, device);
    return line;
}

// The row must have been through setTimes: elapsed is written as a bare number, and an empty one
// would break the JSON. The key for the device is left out when its name is empty, while an
// unknown base unit is written as null.
void appendJsonLine(std::string& line, const ExportRow& row, std::string_view device) {
    line += "{\"time\":";
    appendJsonString(line, row.time);
    line += ",\"elapsed_s\":";
    line += row.elapsed;
    line += ",\"number\":";
    appendInteger(line, row.number);
    line += ",\"value\":";
    appendJsonNumberOrNull(line, row.value);
    line += ",\"unit\":";
    appendJsonString(line, row.unit);
    line += ",\"base_value\":";
    appendJsonNumberOrNull(line, row.baseValue);
    line += ",\"base_unit\":";
    if (row.baseUnit.empty())
        line += "null";
    else
        appendJsonString(line, row.baseUnit);
    line += ",\"ac\":";
    line += row.ac ? "true" : "false";
    line += ",\"overload\":";
    line += row.overload ? "true" : "false";
    if (!device.empty()) {
        line += ",\"device\":";
        appendJsonString(line, device);
    }
    line += '}';
}

// Unlike a data row, a status line carries the device key even when the name is empty.
std::string FormatStatusJson(std::string_view status, std::string_view device) {
    std::string line = "{\"status\":";
    appendJsonString(line, status);
    line += ",\"device\":";
    appendJsonString(line, device);
    line += '}';
    return line;
}

} // namespace zrm
