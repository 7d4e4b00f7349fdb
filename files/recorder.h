#pragma once

#include "base/datetime.h"
#include "files/datafolderlock.h"
#include "files/exportrow.h"
#include "files/recordingviews.h"
#include "meter/meterstate.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zrm {

enum class RecordOutcome {
    Skipped,     // nothing recorded: neither "Continue" nor "One", or no file open
    Written,     // one record is in the file, the buffers, the list and the graph
    Failed,      // a file could not be written or the next one created; lastError()
                 // says which and why, no file is open. A failure of the next file
                 // comes after the sample itself was recorded.
    TooManyFiles // the record was written but ZRM.999 is full: "Too many files!"
};

// Whether a file name (no folder) is one of the working log names ZRM.000 to
// ZRM.999. Other names starting with "ZRM." are the user's and stay.
bool isWorkingLogFileName(std::string_view fileName);

// The working log files of a run: <ProgramFolder>/data/ZRM.000 to ZRM.999,
// BufferSize records each, with the samples mirrored into the sample buffers,
// the list and the graph.
//
// Every record reaches the operating system before RecordSample returns, so a
// crash or a killed program loses no recorded sample. A file that cannot be
// created or written ends the recording with a message naming the file and
// the reason; what was written before stays on disk.
class Recorder {
  public:
    Recorder(MeterState& state, RecordingViews& views);
    virtual ~Recorder(); // closes an open working file

    // Where the list, graph and panels of the recording are told from now on.
    void setViews(RecordingViews& views) { m_views = &views; }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Makes the data folder this process's own until the recorder ends (see
    // DataFolderLock), creating it when missing. Empty text on success or when
    // it is held already; otherwise the message, and nothing has changed.
    // Whatever deletes or replaces the working files claims the folder first.
    std::string claimDataFolder();

    // At start: when the data folder holds a recording that an earlier process
    // left unsaved (a crash, zrm-cli record) and no other process records
    // there now, it becomes the recording to save (RecordingUnsaved, with
    // LogFileNumber its last file). True when there is one.
    bool adoptUnsavedRecording();

    // The user gave up the unsaved recording: it is no longer offered for
    // saving, here or after a restart. Its files stay until the next
    // recording replaces them. The mark is left alone while another process
    // holds the folder.
    void forgetUnsavedRecording();

    // Starts the recording of a run: closes a file left open, creates the
    // data folder when missing, deletes the earlier working log files
    // ZRM.000 to ZRM.999 in it (folders named so are left alone) and the mark
    // of an unsaved recording, creates ZRM.000 with its header, empties the
    // list and the graph. Empty text on success, otherwise the message (also in
    // lastError()); no file is open then and LogFileClosed is true.
    std::string StartLogFiles();

    // One sample due at time now: recorded when continueTicked or when the
    // "One" button set OneSampleRequest, which is cleared either way. The
    // record is numbered FileRecordCount, 1 to BufferSize; the first record of
    // a recording marks the data folder as holding an unsaved one; the record that
    // fills a file opens the next one with its header at once. The sample
    // buffers must hold index FileRecordCount; too short buffers fail the
    // call rather than being written past their end.
    RecordOutcome RecordSample(bool continueTicked, DateTime now);

    // The sample of the last Written or TooManyFiles outcome, as its record
    // line holds it: for hosts that pass samples on (export rows, publishing).
    const RecordedSample& lastSample() const { return m_lastSample; }

    // The message of the last Failed outcome or StartLogFiles failure.
    const std::string& lastError() const { return m_lastError; }

    // End of a run: the file is closed only when "Continue" is ticked;
    // otherwise it stays open until the next StartLogFiles or closeLogFile.
    void EndLogFiles(bool continueTicked);

    // Closes the working file if one is open (before opening or saving).
    void closeLogFile();

    // <ProgramFolder>/data/ZRM.nnn, number 0 to 999 written with three digits.
    std::string logFilePath(int number) const;
    // <ProgramFolder>/data, unless another folder was set.
    std::string dataFolder() const;
    // Records into folder instead (the demo's own); before the first claim.
    void setDataFolder(std::string folder) { m_dataFolder = std::move(folder); }

  protected:
    // Opens path for writing, created or emptied; a file descriptor, or -1
    // with errno set. Refuses anything but a regular file (a link is not
    // followed and a fifo never blocks). Tests replace it to reach a full
    // disk or a refused creation.
    virtual int openLogFile(const std::string& path);

  private:
    // The data folder, created when missing; empty text or the message.
    std::string makeDataFolder() const;
    bool createLogFile(const std::string& path);
    bool WriteLogHeader();
    bool writeToLogFile(const std::string& text);
    bool deleteOldLogFiles();
    void failWithErrno(const char* action, const std::string& path, int error);
    void failRecording(const char* action, int error);
    void closeDescriptor();

    MeterState& m_state;
    RecordingViews* m_views;
    int m_fd = -1;              // the working log file, -1 when none is open
    std::string m_openPath;     // its path, for messages
    std::int64_t m_written = 0; // bytes in it that are whole lines
    std::string m_lastError;
    RecordedSample m_lastSample;
    std::string m_dataFolder; // empty: <ProgramFolder>/data
    DataFolderLock m_lock;
    bool m_marked = false; // the unsaved mark of the current recording is written
};

} // namespace zrm
