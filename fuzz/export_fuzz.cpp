#include "files/exactdecimal.h"
#include "files/exportrow.h"
#include "files/logexport.h"
#include "files/logformat.h"

#include "fuzz/fuzzcheck.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// The conversion of a log file to export rows on any text: each line as an
// exact decimal and as a record turned into CSV (both dialects) and JSON
// Lines rows, with the times of the lines after it to resolve its local time
// in a zone with summer time, and the whole text as a file through the
// exporter.

using namespace zrm;

namespace {

// The times of the records on the lines after a given one.
struct LaterLines : LaterTimes {
    const std::vector<std::string_view>& lines;
    std::size_t index;
    LaterLines(const std::vector<std::string_view>& all, std::size_t next)
        : lines(all), index(next) {}
    std::optional<DateTime> next() override {
        while (index < lines.size())
            if (const auto record = parseLogRecord(lines[index++]))
                return record->time;
        return std::nullopt;
    }
};

void checkDecimal(std::string_view text) {
    const auto d = parseDecimal(text);
    if (!d)
        return;
    const std::string plain = plainDecimalText(*d);
    FUZZ_CHECK(isPlainJsonNumber(plain));
    const auto again = parseDecimal(plain);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(plainDecimalText(*again) == plain);
    // Exact: both texts name the same number, so a double reads them alike.
    if (readableNumber(text)) {
        const std::string copy(text);
        FUZZ_CHECK(std::strtod(copy.c_str(), nullptr) == std::strtod(plain.c_str(), nullptr));
    }
    if (const auto scale = unitScale(text))
        FUZZ_CHECK(!scale->baseUnit.empty());
}

// The fields of a CSV line as a spreadsheet reads them.
std::vector<std::string> csvFields(std::string_view line, char separator) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

void checkRow(const ExportRow& row) {
    FUZZ_CHECK(row.overload ? row.value.empty() : isPlainJsonNumber(row.value));
    FUZZ_CHECK(row.baseValue.empty() || isPlainJsonNumber(row.baseValue));
    const auto data = csvFields(FormatCsvLine(row, CsvDialect::Data), ',');
    FUZZ_CHECK(data.size() == 9 && data[4] == row.unit);
    const auto sheet = csvFields(FormatCsvLine(row, CsvDialect::Spreadsheet), ';');
    FUZZ_CHECK(sheet.size() == 9);
    for (const std::size_t text : {0, 4, 6})
        FUZZ_CHECK(sheet[text].empty() ||
                   std::string_view("=+-@\t\r").find(sheet[text].front()) == std::string::npos);
    for (const char c : FormatJsonLine(row))
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
}

// The exporter opens files by name: the text goes to a file in memory that is
// opened through /proc, so no disk is touched.
const std::string& memoryFile(int& fd) {
    static std::string path;
    static int held = -1;
    if (held < 0) {
        held = memfd_create("zrm-export-fuzz", MFD_CLOEXEC);
        FUZZ_CHECK(held >= 0);
        path = "/proc/self/fd/" + std::to_string(held);
    }
    fd = held;
    return path;
}

void checkExport(std::string_view bytes, const ExportSettings& settings) {
    int fd = -1;
    const std::string& path = memoryFile(fd);
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
    std::size_t written = 0;
    LogExporter exporter(
        {path, path}, settings,
        [&](std::string_view text) {
            written += text.size();
            return std::string();
        },
        "out");
    if (!exporter.check()) {
        FUZZ_CHECK(exporter.error() == path + ": Wrong file format!");
        FUZZ_CHECK(written == 0);
        return;
    }
    while (exporter.exportSome(7)) {
    }
    FUZZ_CHECK(exporter.error().empty());
    FUZZ_CHECK(exporter.files().size() == 2);
    FUZZ_CHECK(exporter.progress() == 1.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool zone = [] {
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        return true;
    }();
    (void)zone;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::vector<std::string_view> lines;
    for (std::string_view rest = bytes; !rest.empty();) {
        const auto end = rest.find_first_of("\r\n");
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    ExportRowMaker maker;
    ExportRow row;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        checkDecimal(lines[i]);
        LaterLines later(lines, i + 1);
        const bool made = maker.fromLogLine(lines[i], row, &later);
        const auto record = parseLogRecord(lines[i]);
        if (made) {
            FUZZ_CHECK(record && record->number == row.number && record->unitText == row.unit);
            checkRow(row);
        }
        if (record)
            FUZZ_CHECK(maker.fromLogRecord(*record).has_value() == made);
    }
    checkExport(bytes, {ExportFormat::Csv, size % 2 ? CsvDialect::Spreadsheet : CsvDialect::Data});
    return 0;
}
