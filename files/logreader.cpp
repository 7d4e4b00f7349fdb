#include "files/logreader.h"

#include "base/datetime.h"
#include "base/numbertext.h"
#include "base/trim.h"
#include "files/logformat.h"
#include "files/samplebuffers.h"
#include "meter/statistics.h"
#include "meter/units.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

#include <sys/stat.h>

namespace zrm {

namespace {

// Large enough that a file is read in a few dozen system calls; a line that
// does not fit is damaged anyway (records are some fifty characters long).
constexpr std::size_t kBufferBytes = 1 << 20;
constexpr std::size_t kMinBufferBytes = 1 << 12;

// Below this maximum the loaded statistics are shown as numbers.
constexpr double kFileOverloadThreshold = 999999999999.0;

// The plain counting step of UpdateStatistics, for the common case of a record
// in the unit counted last: the full update also writes the three panel texts,
// which would cost most of the time of a long read.
void appendNumber(std::string& out, std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

} // namespace

std::string fileNamePanelText(std::string_view path, DateTime modified) {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto day = std::chrono::floor<std::chrono::days>(modified);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss clock{modified - day};
    char text[48];
    std::snprintf(text, sizeof text, " %04d/%02u/%02u %02d:%02d:%02d",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    std::string panel(name);
    panel += ':';
    panel += text;
    return panel;
}

std::string skippedLinesText(std::int64_t count) {
    std::string text = ", ";
    appendNumber(text, count);
    text += count == 1 ? " damaged line skipped" : " damaged lines skipped";
    return text;
}

LogFileReader::LogFileReader(MeterState& state, RecordingViews& views)
    : m_state(state), m_views(views) {}

LogFileReader::~LogFileReader() {
    close();
}

void LogFileReader::close() {
    m_lines.reset();
}

OpenResult LogFileReader::open(std::string path) {
    close();
    m_summary = {};
    m_opened = false;
    path = std::string(trimSpaces(path));

    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return {OpenStatus::NotFound, {}};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    struct stat info {};
    if (!file || fstat(fileno(file), &info) != 0) {
        const int error = errno;
        if (file)
            std::fclose(file);
        return {OpenStatus::CannotOpen, "Cannot open " + path + ": " + std::strerror(error)};
    }

    Samples& samples = m_state.samples;
    m_capacity = std::max<std::int32_t>(m_state.context.settings.BufferSize, 0);
    emptySampleBuffers(samples);
    m_views.clearList();

    m_path = path;
    // A small file gets a buffer of its own size: every line it holds still
    // fits, and opening it does not clear a megabyte.
    m_lines.emplace(
        file, static_cast<std::size_t>(std::clamp<std::uintmax_t>(
                  static_cast<std::uintmax_t>(info.st_size) + 1, kMinBufferBytes, kBufferBytes)));
    m_fileSize = static_cast<std::uintmax_t>(info.st_size);
    m_consumed = 0;

    std::string_view header;
    if (nextLine(header) != LineReader::Kind::Line || !isLogHeader(header)) {
        close();
        // The list and the buffers are empty now; a count of the old samples
        // would have the graph and the printouts show zeros.
        samples.FileRecordCount = 0;
        m_views.repaintGraph();
        return {OpenStatus::WrongFormat, "Wrong file format!"};
    }

    m_panel1 = fileNamePanelText(path, localTimeOf(info.st_mtime));
    m_views.setPanelText(1, m_panel1);
    // A record takes some forty bytes; room for the records the file may hold
    // costs no memory until they are read.
    reserveSamples(samples, static_cast<std::int32_t>(
                                std::min<std::uintmax_t>(m_fileSize / 32 + 1, m_capacity)));
    samples.FileRecordCount = 0;
    m_state.stats.StatCount = 0;
    m_opened = true;
    return {OpenStatus::Opened, {}};
}

LineReader::Kind LogFileReader::nextLine(std::string_view& line) {
    const LineReader::Kind kind = m_lines->next(line);
    m_consumed = m_lines->consumed();
    if (kind == LineReader::Kind::None && m_lines->error() != 0 && m_summary.readError.empty())
        m_summary.readError = "Cannot read " + m_path + ": " + std::strerror(m_lines->error());
    return kind;
}

bool LogFileReader::readSome(std::size_t maxLines) {
    if (!m_lines)
        return false;
    for (std::size_t n = 0; n < maxLines; ++n) {
        if (m_summary.records >= m_capacity)
            return false;
        std::string_view line;
        switch (nextLine(line)) {
        case LineReader::Kind::None:
            return false;
        case LineReader::Kind::Overlong:
            ++m_summary.skippedLines;
            break;
        case LineReader::Kind::Line:
            takeLine(line);
            break;
        }
    }
    return true;
}

void LogFileReader::takeLine(std::string_view line) {
    LogRecordView record;
    if (splitCanonicalRecord(line, record)) {
        std::int32_t number = 0;
        const auto result = std::from_chars(record.number.data(),
                                            record.number.data() + record.number.size(), number);
        const auto time = parseUsDateTime(record.timeText);
        if (result.ec != std::errc{} || !time) {
            ++m_summary.skippedLines;
            return;
        }
        addRecord(record.acMarker, record.valueText, record.unitText, *time);
        return;
    }
    if (trimSpaces(line).empty())
        return;
    const auto parsed = parseLogRecord(line);
    if (!parsed) {
        ++m_summary.skippedLines;
        return;
    }
    addRecord(parsed->acMarker, parsed->valueText, parsed->unitText, parsed->time);
}

void LogFileReader::addRecord(std::string_view acMarker, std::string_view valueText,
                              std::string_view unitText, DateTime time) {
    m_valueScratch.assign(valueText);
    const std::optional<double> parsed = ParseValueText(m_valueScratch);
    if (!parsed) {
        ++m_summary.skippedLines;
        return;
    }
    const double value = *parsed;
    Samples& samples = m_state.samples;
    const std::int32_t i = m_summary.records + 1;
    const auto index = static_cast<std::size_t>(i);
    // Another command may have replaced the buffers while the file was read.
    if (!holdSample(samples, i, m_capacity)) {
        m_capacity = m_summary.records;
        return;
    }
    m_summary.records = i;
    samples.FileRecordCount = i;

    m_row.clear();
    m_row += ' ';
    appendNumber(m_row, i);
    m_row += '\t';
    m_row += acMarker;
    m_row += ' ';
    m_row += valueText;
    m_row += ' ';
    m_row += unitText;
    m_row += '\t';
    appendListTimeText(m_row, time);
    m_views.addListRow(m_row);

    samples.SampleValues[index] = value;
    samples.SampleTimes[index] = time;
    samples.SampleAC[index] = acMarker.find("AC") != std::string_view::npos ? 1 : 0;
    samples.SampleUnits[index] = unitText;

    CurrentReading& reading = m_state.reading;
    reading.UnitText = samples.SampleUnits[index].trimmed();
    reading.LastValue = value;
    // The statistics of a file start with its own first record, whatever unit
    // was shown before it.
    Statistics& stats = m_state.stats;
    if (i == 1)
        stats.PrevUnitText = reading.UnitText;
    CountStatistics(stats, reading);
}

ReadSummary LogFileReader::finish() {
    close();
    if (!m_opened)
        return m_summary;
    m_opened = false;
    CurrentReading& reading = m_state.reading;
    const Statistics& stats = m_state.stats;
    if (m_summary.records > 0) {
        reading.ReadingUnit = reading.UnitText;
        m_views.redrawGraphForUnit();
        const std::string& unit = reading.UnitText;
        m_views.setPanelText(2, "Min: " + formatMinMax(stats.StatMin) + unit);
        if (stats.StatMax < kFileOverloadThreshold) {
            m_views.setPanelText(3, "Max:" + formatMinMax(stats.StatMax) + unit);
            m_views.setPanelText(4, "Avarage:" + formatMinMax(stats.StatAverage) + unit);
        } else {
            m_views.setPanelText(3, "Max:0L " + unit);
            m_views.setPanelText(4, "Avarage:0L " + unit);
        }
    }
    if (m_summary.skippedLines > 0)
        m_views.setPanelText(1, m_panel1 + skippedLinesText(m_summary.skippedLines));
    m_views.repaintGraph();
    return m_summary;
}

double LogFileReader::progress() const {
    double part = m_fileSize > 0 ? static_cast<double>(m_consumed) / m_fileSize : 1.0;
    if (m_capacity > 0)
        part = std::max(part, static_cast<double>(m_summary.records) / m_capacity);
    return std::clamp(part, 0.0, 1.0);
}

OpenResult ReadLogFile(MeterState& state, RecordingViews& views, const std::string& path,
                       ReadSummary* summary) {
    LogFileReader reader(state, views);
    const OpenResult result = reader.open(path);
    if (result.status == OpenStatus::Opened) {
        while (reader.readSome(4096)) {
        }
        const ReadSummary done = reader.finish();
        if (summary)
            *summary = done;
    }
    return result;
}

} // namespace zrm
