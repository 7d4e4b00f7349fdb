#pragma once

#include "files/exportrow.h"
#include "files/linereader.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zrm {

enum class ExportFormat { Csv, JsonLines };

struct ExportSettings {
    ExportFormat format = ExportFormat::Csv;
    CsvDialect dialect = CsvDialect::Data; // for Csv only
};

// Takes the next piece of the output; empty text on success, else the reason
// it could not be written.
using ExportSink = std::function<std::string(std::string_view text)>;

// What became of one log file that was exported whole.
struct ExportedFile {
    std::string path;
    std::int64_t rows = 0;
    std::int64_t skippedLines = 0; // damaged lines left out
};

// Opens a log file for reading; null with errno set when it cannot.
using LogFileOpener = std::function<std::FILE*(const std::string& path)>;

// Writes log files, read in order as one recording, as CSV or JSON Lines: a
// header row for CSV, then one row per record. The log reader's rules hold
// (header checked, damaged lines skipped and counted, blank lines ignored)
// except that there is no BufferSize cut. Rows go to the sink as they are
// made, in pieces of at most a slice; memory stays the same whatever the
// length of the files. Work is done a slice at a time, so that a window can
// stay responsive: check, then exportSome until it returns false.
class LogExporter {
  public:
    // outName names the sink's destination in messages; open opens the log
    // files (fopen by default).
    LogExporter(std::vector<std::string> paths, ExportSettings settings, ExportSink sink,
                std::string outName, LogFileOpener open = {});
    ~LogExporter();
    LogExporter(const LogExporter&) = delete;
    LogExporter& operator=(const LogExporter&) = delete;

    // Opens every file and reads its header before anything is written.
    // False for a file that cannot be opened or has a wrong header; error()
    // names it.
    bool check();

    // Exports up to maxLines more lines and hands their rows to the sink.
    // True while there is more to do; false when done or stopped by an error
    // (error() is then not empty, and the rows before it were written).
    bool exportSome(std::size_t maxLines);

    // Empty, or one line naming the file (and the line, for a read error)
    // and the reason.
    const std::string& error() const { return m_error; }
    // The files exported whole, in order.
    const std::vector<ExportedFile>& files() const { return m_done; }
    // 0 to 1, by bytes over all files.
    double progress() const;

  private:
    class Lookahead;

    std::FILE* openFile(const std::string& path) const;
    bool openNext();
    void takeLine(std::string_view line);
    bool flush();
    bool write(std::string_view text);
    bool finishFile();
    void fail(std::string message);

    std::vector<std::string> m_paths;
    ExportSettings m_settings;
    ExportSink m_sink;
    std::string m_outName;
    LogFileOpener m_open;
    ExportRowMaker m_maker;
    ExportRow m_row; // reused, so that its texts keep their room
    std::unique_ptr<LineReader> m_reader;
    std::unique_ptr<Lookahead> m_lookahead;
    std::size_t m_next = 0;        // index of the file after the one being read
    std::int64_t m_lineNumber = 0; // of the line read last in the current file
    ExportedFile m_current;
    std::string m_out;               // rows made and not yet handed to the sink
    std::uintmax_t m_totalBytes = 0; // of all files, from check()
    std::uintmax_t m_doneBytes = 0;  // of the files finished
    std::vector<ExportedFile> m_done;
    std::string m_error;
    bool m_started = false;
};

// What comes before the first row: for CSV the header row with its line end,
// after a UTF-8 byte order mark in the spreadsheet dialect; nothing for JSON
// Lines.
std::string exportPreamble(const ExportSettings& settings);

// One row in the format, with its line end ("\r\n" in the spreadsheet
// dialect, "\n" otherwise).
std::string exportLine(const ExportRow& row, const ExportSettings& settings);
void appendExportLine(std::string& out, const ExportRow& row, const ExportSettings& settings);

// "run.000: 1 damaged line skipped", "run.001: 3 damaged lines skipped".
std::string damagedLinesNote(const ExportedFile& file);

// The file name a recording's export suggests: its extension for the format
// (".csv", ".jsonl").
std::string_view exportExtension(ExportFormat format);

} // namespace zrm
