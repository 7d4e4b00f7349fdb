/*
 * Turns a list of log files into one CSV or JSON Lines text and hands it to a sink in pieces.
 * check() looks at the header of each file and adds up the sizes for progress(); exportSome() is
 * then called again and again until it returns false. Lines go from the reader through takeLine()
 * into m_out, which flush() empties into the sink. A second reader looks ahead, past file ends
 * too, when a local time has two possible instants. A failure ends in fail(), whose message stays
 * in m_error and stops later calls.
 */
#include "files/logexport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace zrm {

namespace {

// Large enough that a file is read in a few dozen system calls.
constexpr std::size_t kBufferBytes = 1 << 20;
// The header is the first line; a longer one is no header anyway.
constexpr std::size_t kHeaderBufferBytes = 1 << 12;
// Rows go to the sink in pieces of about this size.
constexpr std::size_t kOutBytes = 1 << 18;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string reasonText(int error) {
    return std::strerror(error);
}

// The dialect counts for CSV only; JSON Lines end in a plain LF whatever dialect is set.
std::string_view lineEnd(const ExportSettings& settings) {
    const bool spreadsheet =
        settings.format == ExportFormat::Csv && settings.dialect == CsvDialect::Spreadsheet;
    return spreadsheet ? "\r\n" : "\n";
}

// A small file gets a buffer of its own size: every line it holds still
// fits, and reading it does not clear a megabyte.
std::size_t bufferBytesFor(std::FILE* file) {
    struct stat info {};
    const int descriptor = ::fileno(file);
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0 || info.st_size < 0)
        return kBufferBytes;
    // The extra byte keeps the buffer from being filled completely, which LineReader takes for an
    // overlong line when no line end is in it. A file of 5000 bytes gets 5001, one of 1000 bytes
    // gets the minimum of 4096.
    return static_cast<std::size_t>(std::clamp<std::uintmax_t>(
        static_cast<std::uintmax_t>(info.st_size) + 1, kHeaderBufferBytes, kBufferBytes));
}

// Tries the split into views first and the full parse only for a line that is not canonical.
// Without a time, next() goes on to the following line.
std::optional<DateTime> recordTime(std::string_view line) {
    LogRecordView view;
    if (splitCanonicalRecord(line, view))
        return parseUsDateTime(view.timeText);
    if (const auto record = parseLogRecord(line))
        return record->time;
    return std::nullopt;
}

} // namespace

// The times of the records after the line read last, through a reader of its
// own. It stays open between questions: the next question comes from a later
// line, usually one it has already passed or is close to.
class LogExporter::Lookahead : public LaterTimes {
  public:
    explicit Lookahead(const LogExporter& exporter) : m_exporter(exporter) {}

    // The next question starts after offset bytes of file (an index of paths).
    void placeAfter(std::size_t file, std::uintmax_t offset) {
        m_wantFile = file;
        m_wantOffset = offset;
        m_placed = false;
    }

    std::optional<DateTime> next() override {
        if (!m_placed) {
            m_placed = true;
            if (!moveToPlace())
                m_reader.reset();
        }
        while (m_reader) {
            std::string_view line;
            switch (m_reader->next(line)) {
            case LineReader::Kind::None:
                // At the end of a file the search goes on in the next one, so a repeated hour
                // split over two files is still resolved. A file that cannot be read or opened
                // ends the search without an error message.
                if (m_reader->error() != 0 || !open(m_file + 1, 0))
                    m_reader.reset();
                break;
            case LineReader::Kind::Overlong:
                break;
            case LineReader::Kind::Line:
                if (const auto time = recordTime(line))
                    return time;
                break;
            }
        }
        return std::nullopt;
    }

  private:
    std::uintmax_t position() const { return m_base + m_reader->consumed(); }

    bool moveToPlace() {
        // Reading on is cheaper than opening again, while the place is near.
        if (m_reader && m_file == m_wantFile && position() <= m_wantOffset &&
            m_wantOffset - position() <= kBufferBytes) {
            std::string_view line;
            // Line ends may be passed beyond the wanted offset: after a CR at the end of its
            // buffer, one reader has not yet counted the LF that the other has. The file is then
            // opened again at the exact offset.
            while (position() < m_wantOffset && m_reader->next(line) != LineReader::Kind::None) {
            }
            if (position() == m_wantOffset)
                return true;
        }
        return open(m_wantFile, m_wantOffset);
    }

    // At offset of a file; at 0, past its header line.
    bool open(std::size_t file, std::uintmax_t offset) {
        m_reader.reset();
        if (file >= m_exporter.m_paths.size())
            return false;
        std::FILE* stream = m_exporter.openFile(m_exporter.m_paths[file]);
        if (!stream)
            return false;
        if (offset > 0 && std::fseek(stream, static_cast<long>(offset), SEEK_SET) != 0) {
            std::fclose(stream);
            return false;
        }
        // From here the reader owns the stream and closes it; the failed seek above has to close
        // it itself.
        m_reader = std::make_unique<LineReader>(stream, bufferBytesFor(stream));
        m_file = file;
        m_base = offset;
        std::string_view header;
        if (offset == 0)
            m_reader->next(header);
        return true;
    }

    const LogExporter& m_exporter;
    std::unique_ptr<LineReader> m_reader;
    std::size_t m_file = 0;
    std::uintmax_t m_base = 0; // where m_reader started in m_file
    std::size_t m_wantFile = 0;
    std::uintmax_t m_wantOffset = 0;
    // Starts true, so that next() before any placeAfter() finds no reader and returns nothing.
    bool m_placed = true;
};

// The lookahead keeps a reference to this exporter and uses its paths and opener, so the exporter
// must stay at its address.
LogExporter::LogExporter(std::vector<std::string> paths, ExportSettings settings, ExportSink sink,
                         std::string outName, LogFileOpener open)
    : m_paths(std::move(paths)), m_settings(settings), m_sink(std::move(sink)),
      m_outName(std::move(outName)), m_open(std::move(open)),
      m_lookahead(std::make_unique<Lookahead>(*this)) {}

LogExporter::~LogExporter() = default;

// Callers report a null result with errno, so a supplied opener has to set it.
std::FILE* LogExporter::openFile(const std::string& path) const {
    return m_open ? m_open(path) : std::fopen(path.c_str(), "rb");
}

bool LogExporter::check() {
    m_totalBytes = 0;
    for (const std::string& path : m_paths) {
        std::FILE* file = openFile(path);
        if (!file) {
            fail("Cannot open " + path + ": " + reasonText(errno));
            return false;
        }
        // Zeroed, so that a stream without a descriptor adds no bytes and is not taken for a
        // directory.
        struct stat info {};
        const int descriptor = ::fileno(file);
        if (descriptor >= 0 && (::fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode))) {
            const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
            std::fclose(file);
            fail("Cannot open " + path + ": " + reasonText(error));
            return false;
        }
        m_totalBytes += static_cast<std::uintmax_t>(info.st_size);
        LineReader reader(file, kHeaderBufferBytes);
        std::string_view header;
        if (reader.next(header) != LineReader::Kind::Line || !isLogHeader(header)) {
            fail(reader.error() != 0 ? "Cannot read " + path + ": " + reasonText(reader.error())
                                     : path + ": Wrong file format!");
            return false;
        }
    }
    return true;
}

// True while work is left; false at the end and after a failure, which m_error tells apart.
// Reaching a file's end uses up a step as well: with one file of three records and maxLines 2, the
// first call takes two records and returns true, the second takes the third and the end and
// returns false.
bool LogExporter::exportSome(std::size_t maxLines) {
    if (!m_error.empty())
        return false;
    if (!m_started) {
        m_started = true;
        m_out = exportPreamble(m_settings);
    }
    for (std::size_t n = 0; n < maxLines; ++n) {
        if (!m_reader) {
            if (m_next >= m_paths.size())
                break;
            if (!openNext())
                return false;
        }
        std::string_view line;
        switch (m_reader->next(line)) {
        case LineReader::Kind::None:
            if (!finishFile())
                return false;
            break;
        case LineReader::Kind::Overlong:
            ++m_lineNumber;
            ++m_current.skippedLines;
            break;
        case LineReader::Kind::Line:
            ++m_lineNumber;
            takeLine(line);
            break;
        }
        if (m_out.size() >= kOutBytes && !flush())
            return false;
    }
    // Nothing stays in m_out between calls, however few rows were made.
    if (!flush())
        return false;
    return m_reader || m_next < m_paths.size();
}

bool LogExporter::openNext() {
    const std::string& path = m_paths[m_next++];
    std::FILE* file = openFile(path);
    if (!file) {
        // Saved first, because the sink called by flush() may change errno. The flush comes before
        // fail(), which would drop the rows of earlier files; if it fails, its own message stands.
        const int error = errno;
        if (flush())
            fail("Cannot open " + path + ": " + reasonText(error));
        return false;
    }
    m_reader = std::make_unique<LineReader>(file, bufferBytesFor(file));
    m_current = ExportedFile{path, 0, 0};
    m_lineNumber = 1;
    std::string_view header;
    // The file may have changed since check().
    if (m_reader->next(header) != LineReader::Kind::Line || !isLogHeader(header)) {
        if (flush())
            fail(path + ": Wrong file format!");
        return false;
    }
    return true;
}

void LogExporter::takeLine(std::string_view line) {
    if (line.find_first_not_of(' ') == std::string_view::npos)
        return;
    // m_next already points past the current file, hence the minus one.
    m_lookahead->placeAfter(m_next - 1, m_reader->consumed());
    if (!m_maker.fromLogLine(line, m_row, m_lookahead.get())) {
        ++m_current.skippedLines;
        return;
    }
    ++m_current.rows;
    appendExportLine(m_out, m_row, m_settings);
}

bool LogExporter::flush() {
    if (m_out.empty())
        return true;
    const std::string reason = m_sink(m_out);
    m_out.clear();
    if (reason.empty())
        return true;
    fail("Cannot write " + m_outName + ": " + reason);
    return false;
}

bool LogExporter::finishFile() {
    // Error and byte count must be taken before the reader is destroyed.
    const int error = m_reader->error();
    m_doneBytes += m_reader->consumed();
    m_reader.reset();
    if (error != 0) {
        // The rows before the line that could not be read are written.
        if (flush())
            fail("Cannot read " + m_current.path + ", line " + std::to_string(m_lineNumber + 1) +
                 ": " + reasonText(error));
        return false;
    }
    m_done.push_back(m_current);
    return true;
}

// Discards rows not yet written, so callers that want to keep them flush first.
void LogExporter::fail(std::string message) {
    m_error = std::move(message);
    m_reader.reset();
    m_out.clear();
}

double LogExporter::progress() const {
    if (m_totalBytes == 0)
        return m_next >= m_paths.size() && !m_reader ? 1.0 : 0.0;
    // With files of 600 and 400 bytes, the first finished and 150 bytes of the second read, this
    // gives 750 / 1000 = 0.75. The clamp covers files that grew after check().
    const std::uintmax_t done = m_doneBytes + (m_reader ? m_reader->consumed() : 0);
    return std::clamp(static_cast<double>(done) / static_cast<double>(m_totalBytes), 0.0, 1.0);
}

// Added once per export, not per file; JSON Lines have no header, so the text is empty.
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

void appendExportLine(std::string& out, const ExportRow& row, const ExportSettings& settings) {
    if (settings.format == ExportFormat::JsonLines)
        appendJsonLine(out, row);
    else
        appendCsvLine(out, row, settings.dialect);
    out += lineEnd(settings);
}

std::string exportLine(const ExportRow& row, const ExportSettings& settings) {
    std::string text;
    appendExportLine(text, row, settings);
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
