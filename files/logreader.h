#pragma once

#include "files/linereader.h"
#include "files/recordingviews.h"
#include "meter/meterstate.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zrm {

enum class OpenStatus {
    Opened,      // header accepted; read the records with readSome, then finish
    NotFound,    // no file of that name: nothing was changed, nothing to report
    CannotOpen,  // the file exists but cannot be read: nothing was changed
    WrongFormat, // empty, or the first field is not the header text
};

struct OpenResult {
    OpenStatus status = OpenStatus::NotFound;
    // "Wrong file format!", or the file and the reason it cannot be opened.
    std::string message;
};

struct ReadSummary {
    std::int32_t records = 0;      // records loaded, at most BufferSize
    std::int64_t skippedLines = 0; // damaged lines left out before the BufferSize cut
    // Empty, or the file and the reason when reading stopped on an input error;
    // the records before it stay loaded.
    std::string readError;
};

// Loads a log file into the sample buffers, the statistics, the list and the
// status bar, a slice at a time so that a window can stay responsive and show
// progress: open, then readSome until it returns false, then finish.
//
// A damaged line (not five fields, a record number, value or time that does not
// parse) is skipped and counted; it takes no place in the buffers. Blank lines
// are ignored. Records beyond BufferSize are not read.
class LogFileReader {
  public:
    LogFileReader(MeterState& state, RecordingViews& views);
    ~LogFileReader();
    LogFileReader(const LogFileReader&) = delete;
    LogFileReader& operator=(const LogFileReader&) = delete;

    // Leading and trailing blanks of path are ignored. On Opened the list is
    // empty, panel 1 names the file with its modification time, the buffers are
    // fresh and FileRecordCount and StatCount are 0. On WrongFormat the list,
    // SampleValues, SampleTimes and FileRecordCount are emptied; the
    // statistics and the panels keep their contents.
    OpenResult open(std::string path);

    // Reads up to maxLines further lines (records, damaged or blank). True
    // while there is more to read.
    bool readSome(std::size_t maxLines);

    // Closes the file. When records were loaded: ReadingUnit, the graph's
    // frame and panels 2 to 4. Panel 1 gets the number of skipped lines, if any.
    // The graph is repainted in every case.
    ReadSummary finish();

    // 0 to 1: the part of the file read, or of BufferSize filled when that is
    // further along.
    double progress() const;

  private:
    LineReader::Kind nextLine(std::string_view& line);
    void takeLine(std::string_view line);
    void addRecord(std::string_view acMarker, std::string_view valueText, std::string_view unitText,
                   DateTime time);
    void close();

    MeterState& m_state;
    RecordingViews& m_views;
    std::optional<LineReader> m_lines; // while the file is open
    std::uintmax_t m_fileSize = 0;
    std::uintmax_t m_consumed = 0;
    std::int32_t m_capacity = 0; // BufferSize when the file was opened
    bool m_opened = false;
    std::string m_path;
    std::string m_panel1;
    ReadSummary m_summary;
    std::string m_valueScratch;
    std::string m_row;
};

// The whole read in one call, as the window's open command does it after its
// file dialog: open, read every line, finish. summary may be null.
OpenResult ReadLogFile(MeterState& state, RecordingViews& views, const std::string& path,
                       ReadSummary* summary = nullptr);

// Panel 1 after a file was opened: "name: yyyy/mm/dd hh:MM:ss", the name being
// the part of path after its last "/".
std::string fileNamePanelText(std::string_view path, DateTime modified);

// Panel 1's note on damaged lines: ", 1 damaged line skipped" or
// ", 3 damaged lines skipped".
std::string skippedLinesText(std::int64_t count);

} // namespace zrm
