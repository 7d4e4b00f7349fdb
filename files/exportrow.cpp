#include "files/exportrow.h"

#include "files/exactdecimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace zrm {

using namespace std::chrono;

namespace {

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::int64_t offsetAt(std::int64_t utcSeconds) {
    const auto t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

void appendTwoDigits(std::string& out, long value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

void appendInteger(std::string& out, std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void appendCsvField(std::string& out, std::string_view field, char separator) {
    if (field.find_first_of(std::string{separator} + "\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

std::string withDecimalComma(std::string text) {
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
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
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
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

void appendJsonNumberOrNull(std::string& out, const std::string& number) {
    out += number.empty() ? "null" : number;
}

} // namespace

std::string isoLocalTime(ExportTime instant, bool withMilliseconds) {
    const auto whole = floor<seconds>(instant);
    const auto t = static_cast<std::time_t>(whole.time_since_epoch().count());
    std::tm local{};
    localtime_r(&t, &local);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string iso = text;
    if (withMilliseconds) {
        const auto ms = (instant - whole).count();
        iso += '.';
        iso += static_cast<char>('0' + ms / 100);
        appendTwoDigits(iso, static_cast<long>(ms % 100));
    }
    const long offset = local.tm_gmtoff;
    const long magnitude = offset < 0 ? -offset : offset;
    iso += offset < 0 ? '-' : '+';
    appendTwoDigits(iso, magnitude / 3600);
    iso += ':';
    appendTwoDigits(iso, magnitude / 60 % 60);
    return iso;
}

DateTime localSecondsOf(ExportTime instant) {
    const auto whole = floor<seconds>(instant);
    const std::int64_t utc = whole.time_since_epoch().count();
    return DateTime{seconds{utc + offsetAt(utc)}};
}

ExportRowMaker::ExportRowMaker() {
    tzset();
}

ExportTime ExportRowMaker::resolveLocal(DateTime local) {
    const std::int64_t wall = local.time_since_epoch().count();
    // Every offset in effect within a day of the wall clock read as UTC; a
    // candidate instant counts when its own offset is the one assumed.
    const std::array<std::int64_t, 3> offsets{offsetAt(wall - 86400), offsetAt(wall),
                                              offsetAt(wall + 86400)};
    std::optional<std::int64_t> earliest, latest;
    for (const std::int64_t offset : offsets) {
        const std::int64_t utc = wall - offset;
        if (offsetAt(utc) != offset)
            continue;
        earliest = std::min(earliest.value_or(utc), utc);
        latest = std::max(latest.value_or(utc), utc);
    }
    // A wall clock skipped when the clocks went forward is read with the
    // offset before the change.
    std::int64_t utc = earliest.value_or(wall - offsets[0]);
    // The repeated hour: its second pass follows a later row of the first.
    if (earliest && *latest != *earliest && m_previous && ExportTime{seconds{utc}} < *m_previous)
        utc = *latest;
    return ExportTime{seconds{utc}};
}

std::string ExportRowMaker::elapsedSince(ExportTime instant) {
    if (!m_first)
        m_first = instant;
    m_previous = instant;
    const std::int64_t ms = (instant - *m_first).count();
    const std::int64_t magnitude = ms < 0 ? -ms : ms;
    std::string text = ms < 0 ? "-" : "";
    appendInteger(text, magnitude / 1000);
    std::int64_t fraction = magnitude % 1000;
    if (fraction != 0) {
        std::string digits;
        appendInteger(digits, 1000 + fraction);
        digits.erase(0, 1);
        while (digits.back() == '0')
            digits.pop_back();
        text += '.';
        text += digits;
    }
    return text;
}

std::optional<ExportRow> ExportRowMaker::convert(const LogRecord& record) {
    ExportRow row;
    row.number = record.number;
    row.unit = record.unitText;
    row.ac = record.ac;
    row.overload = record.valueText.find("0L") != std::string::npos;
    const auto scale = unitScale(trimBlanks(record.unitText));
    if (scale)
        row.baseUnit = scale->baseUnit;
    if (!row.overload) {
        const std::string_view text = trimBlanks(record.valueText);
        auto d = readableNumber(text);
        if (!d)
            return std::nullopt;
        row.value = isPlainJsonNumber(text) ? std::string(text) : plainDecimalText(*d);
        if (scale) {
            d->exponent += scale->exponent;
            row.baseValue = plainDecimalText(std::move(*d));
        }
    }
    return row;
}

std::optional<ExportRow> ExportRowMaker::fromLogRecord(const LogRecord& record) {
    auto row = convert(record);
    if (!row)
        return std::nullopt;
    const ExportTime instant = resolveLocal(record.time);
    row->time = isoLocalTime(instant, false);
    row->elapsed = elapsedSince(instant);
    return row;
}

ExportRow ExportRowMaker::fromSample(const RecordedSample& sample,
                                     std::optional<ExportTime> instant) {
    LogRecord record;
    record.number = sample.number;
    record.ac = sample.ac;
    record.valueText = valueFieldText(sample.value, sample.overload);
    record.unitText = sample.unit;
    // The recorder writes a number text or "0L", which always convert.
    ExportRow row = convert(record).value_or(ExportRow{});
    const ExportTime at = instant ? *instant : resolveLocal(sample.time);
    row.time = isoLocalTime(at, instant.has_value());
    row.elapsed = elapsedSince(at);
    return row;
}

std::string CsvHeaderLine(CsvDialect dialect) {
    std::string line = "time,elapsed_s,number,value,unit,base_value,base_unit,ac,overload";
    if (dialect == CsvDialect::Spreadsheet)
        std::replace(line.begin(), line.end(), ',', ';');
    return line;
}

std::string FormatCsvLine(const ExportRow& row, CsvDialect dialect) {
    const bool spreadsheet = dialect == CsvDialect::Spreadsheet;
    const char separator = spreadsheet ? ';' : ',';
    const auto number = [&](const std::string& text) {
        return spreadsheet ? withDecimalComma(text) : text;
    };
    std::string line;
    appendCsvField(line, row.time, separator);
    line += separator;
    line += number(row.elapsed);
    line += separator;
    appendInteger(line, row.number);
    line += separator;
    line += number(row.value);
    line += separator;
    appendCsvField(line, row.unit, separator);
    line += separator;
    line += number(row.baseValue);
    line += separator;
    appendCsvField(line, row.baseUnit, separator);
    line += separator;
    line += row.ac ? '1' : '0';
    line += separator;
    line += row.overload ? '1' : '0';
    return line;
}

std::string FormatJsonLine(const ExportRow& row, std::string_view device) {
    std::string line = "{\"time\":";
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
    return line;
}

std::string FormatStatusJson(std::string_view status, std::string_view device) {
    std::string line = "{\"status\":";
    appendJsonString(line, status);
    line += ",\"device\":";
    appendJsonString(line, device);
    line += '}';
    return line;
}

} // namespace zrm
