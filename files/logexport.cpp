#include "files/logexport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace zrm {

namespace {

// Large enough that a file is read in a few dozen system calls.
constexpr std::size_t kBufferBytes = 1 << 20;
// A file's rows beyond this go to a temporary file until the file is done.
constexpr std::size_t kSpoolBytes = 8 << 20;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string reasonText(int error) {
    return std::strerror(error);
}

std::string_view lineEnd(const ExportSettings& settings) {
    const bool spreadsheet =
        settings.format == ExportFormat::Csv && settings.dialect == CsvDialect::Spreadsheet;
    return spreadsheet ? "\r\n" : "\n";
}

} // namespace

LogExporter::LogExporter(std::vector<std::string> paths, ExportSettings settings, ExportSink sink,
                         std::string outName)
    : m_paths(std::move(paths)), m_settings(settings), m_sink(std::move(sink)),
      m_outName(std::move(outName)) {}

LogExporter::~LogExporter() {
    if (m_spill)
        std::fclose(m_spill);
}

bool LogExporter::check() {
    m_totalBytes = 0;
    for (const std::string& path : m_paths) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        struct stat info {};
        if (!file || ::fstat(::fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
            const int error = !file ? errno : S_ISDIR(info.st_mode) ? EISDIR : errno;
            if (file)
                std::fclose(file);
            fail("Cannot open " + path + ": " + reasonText(error));
            return false;
        }
        m_totalBytes += static_cast<std::uintmax_t>(info.st_size);
        LineReader reader(file, kBufferBytes);
        std::string_view header;
        if (reader.next(header) != LineReader::Kind::Line || !isLogHeader(header)) {
            fail(reader.error() != 0 ? "Cannot read " + path + ": " + reasonText(reader.error())
                                     : path + ": Wrong file format!");
            return false;
        }
    }
    return true;
}

bool LogExporter::exportSome(std::size_t maxLines) {
    if (!m_error.empty())
        return false;
    if (!m_started) {
        m_started = true;
        if (!write(exportPreamble(m_settings)))
            return false;
    }
    for (std::size_t n = 0; n < maxLines; ++n) {
        if (!m_reader && !openNext())
            return false;
        std::string_view line;
        switch (m_reader->next(line)) {
        case LineReader::Kind::None:
            if (!finishFile())
                return false;
            break;
        case LineReader::Kind::Overlong:
            ++m_current.skippedLines;
            break;
        case LineReader::Kind::Line:
            takeLine(line);
            if (!m_error.empty())
                return false;
            break;
        }
    }
    return m_reader || m_next < m_paths.size();
}

bool LogExporter::openNext() {
    if (m_next >= m_paths.size())
        return false;
    const std::string& path = m_paths[m_next++];
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        fail("Cannot open " + path + ": " + reasonText(errno));
        return false;
    }
    m_reader = std::make_unique<LineReader>(file, kBufferBytes);
    m_current = ExportedFile{path, 0, 0};
    std::string_view header;
    // The file may have changed since check().
    if (m_reader->next(header) != LineReader::Kind::Line || !isLogHeader(header)) {
        fail(path + ": Wrong file format!");
        return false;
    }
    return true;
}

void LogExporter::takeLine(std::string_view line) {
    if (line.find_first_not_of(' ') == std::string_view::npos)
        return;
    const auto record = parseLogRecord(line);
    const auto row = record ? m_maker.fromLogRecord(*record) : std::nullopt;
    if (!row) {
        ++m_current.skippedLines;
        return;
    }
    ++m_current.rows;
    put(exportLine(*row, m_settings));
}

bool LogExporter::put(std::string_view text) {
    m_spool += text;
    if (m_spool.size() < kSpoolBytes)
        return true;
    if (!m_spill && !(m_spill = std::tmpfile())) {
        fail("Cannot create a temporary file: " + reasonText(errno));
        return false;
    }
    if (std::fwrite(m_spool.data(), 1, m_spool.size(), m_spill) != m_spool.size()) {
        fail("Cannot write a temporary file: " + reasonText(errno));
        return false;
    }
    m_spool.clear();
    return true;
}

bool LogExporter::flushSpool() {
    if (m_spill) {
        std::rewind(m_spill);
        std::vector<char> block(1 << 16);
        while (const std::size_t got = std::fread(block.data(), 1, block.size(), m_spill)) {
            if (!write(std::string_view(block.data(), got)))
                return false;
        }
        const bool readFailed = std::ferror(m_spill) != 0;
        std::fclose(m_spill);
        m_spill = nullptr;
        if (readFailed) {
            fail("Cannot read a temporary file: " + reasonText(errno));
            return false;
        }
    }
    if (!write(m_spool))
        return false;
    m_spool.clear();
    return true;
}

bool LogExporter::write(std::string_view text) {
    std::string reason = m_sink(text);
    if (reason.empty())
        return true;
    fail("Cannot write " + m_outName + ": " + reason);
    return false;
}

bool LogExporter::finishFile() {
    const int error = m_reader->error();
    m_doneBytes += m_reader->consumed();
    m_reader.reset();
    if (error != 0) {
        fail("Cannot read " + m_current.path + ": " + reasonText(error));
        return false;
    }
    if (!flushSpool())
        return false;
    m_done.push_back(m_current);
    return true;
}

void LogExporter::fail(std::string message) {
    m_error = std::move(message);
    m_reader.reset();
    m_spool.clear();
    if (m_spill)
        std::fclose(m_spill);
    m_spill = nullptr;
}

double LogExporter::progress() const {
    if (m_totalBytes == 0)
        return m_next >= m_paths.size() && !m_reader ? 1.0 : 0.0;
    const std::uintmax_t done = m_doneBytes + (m_reader ? m_reader->consumed() : 0);
    return std::clamp(static_cast<double>(done) / static_cast<double>(m_totalBytes), 0.0, 1.0);
}

std::string exportPreamble(const ExportSettings& settings) {
    std::string text;
    if (settings.format != ExportFormat::Csv)
        return text;
    // Spreadsheet programs take a file without this mark for their own 8-bit
    // code page and garble "°C".
    if (settings.dialect == CsvDialect::Spreadsheet)
        text += kUtf8Mark;
    text += CsvHeaderLine(settings.dialect);
    text += lineEnd(settings);
    return text;
}

std::string exportLine(const ExportRow& row, const ExportSettings& settings) {
    std::string text = settings.format == ExportFormat::JsonLines
                           ? FormatJsonLine(row)
                           : FormatCsvLine(row, settings.dialect);
    text += lineEnd(settings);
    return text;
}

std::string damagedLinesNote(const ExportedFile& file) {
    return file.path + ": " + std::to_string(file.skippedLines) +
           (file.skippedLines == 1 ? " damaged line skipped" : " damaged lines skipped");
}

std::string_view exportExtension(ExportFormat format) {
    return format == ExportFormat::JsonLines ? ".jsonl" : ".csv";
}

} // namespace zrm
