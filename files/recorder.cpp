#include "files/recorder.h"

#include "base/regularfile.h"
#include "files/logformat.h"
#include "files/samplebuffers.h"
#include "files/unsavedrecording.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zrm {

namespace {

constexpr int kLastLogFileNumber = 999;
constexpr double kLargestDisplayValue = 9999.0;
constexpr std::string_view kLogFilePrefix = "ZRM.";

std::string reasonText(int error) {
    return std::strerror(error);
}

// Closes fd; 0, or the error that close reported (a write the system could not
// complete). EINTR leaves the descriptor closed on Linux, so it is no error.
int closeReportingError(int fd) {
    if (::close(fd) == 0 || errno == EINTR)
        return 0;
    return errno;
}

} // namespace

bool isWorkingLogFileName(std::string_view fileName) {
    if (fileName.size() != kLogFilePrefix.size() + 3 || !fileName.starts_with(kLogFilePrefix))
        return false;
    for (const char c : fileName.substr(kLogFilePrefix.size()))
        if (c < '0' || c > '9')
            return false;
    return true;
}

Recorder::Recorder(MeterState& state, RecordingViews& views) : m_state(state), m_views(&views) {}

Recorder::~Recorder() {
    closeDescriptor();
}

std::string Recorder::dataFolder() const {
    if (!m_dataFolder.empty())
        return m_dataFolder;
    std::string folder = m_state.context.settings.ProgramFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        folder = ".";
    if (folder != "/")
        folder += '/';
    return folder + "data";
}

std::string Recorder::logFilePath(int number) const {
    char extension[16];
    std::snprintf(extension, sizeof extension, "%03d", number);
    return dataFolder() + "/" + std::string(kLogFilePrefix) + extension;
}

std::string Recorder::makeDataFolder() const {
    const std::string folder = dataFolder();
    // A folder set inside the usual one (the demo's) needs that one too; the
    // program folder itself is never made here.
    if (const auto slash = folder.rfind('/');
        !m_dataFolder.empty() && slash != std::string::npos && slash > 0)
        ::mkdir(folder.substr(0, slash).c_str(), 0777);
    if (::mkdir(folder.c_str(), 0777) != 0) {
        const int error = errno;
        struct stat info {};
        if (error != EEXIST || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return "Cannot create folder " + folder + ": " + reasonText(error);
    }
    return {};
}

std::string Recorder::claimDataFolder() {
    if (m_lock.held())
        return {};
    if (std::string error = makeDataFolder(); !error.empty())
        return error;
    return m_lock.acquire(dataFolder());
}

bool Recorder::adoptUnsavedRecording() {
    const std::string folder = dataFolder();
    if (DataFolderLock::holder(folder))
        return false;
    const std::optional<int> last = unsavedRecordingLastFile(folder);
    if (!last)
        return false;
    m_state.samples.RecordingUnsaved = true;
    m_state.samples.LogFileNumber = static_cast<std::int16_t>(*last);
    return true;
}

void Recorder::forgetUnsavedRecording() {
    m_state.samples.RecordingUnsaved = false;
    if (claimDataFolder().empty())
        removeUnsavedMark(dataFolder());
}

std::string Recorder::StartLogFiles() {
    m_lastError.clear();
    closeLogFile();

    // Begin has already emptied the sample buffers, so the list and the graph
    // follow them whether or not a new recording can start.
    const auto emptyViews = [this] {
        m_views->clearList();
        m_state.samples.FileRecordCount = 0;
        m_views->repaintGraph();
    };

    if (std::string error = makeDataFolder(); !error.empty()) {
        m_lastError = std::move(error);
        closeLogFile();
        emptyViews();
        return m_lastError;
    }
    if (!deleteOldLogFiles() || !createLogFile(logFilePath(0))) {
        emptyViews();
        return m_lastError;
    }
    // The files it marked are gone; the first record marks the new recording.
    removeUnsavedMark(dataFolder());
    m_marked = false;
    m_state.samples.RecordingUnsaved = true;
    m_state.samples.LogFileNumber = 0;
    const bool headerWritten = WriteLogHeader();
    emptyViews();
    return headerWritten ? std::string() : m_lastError;
}

RecordOutcome Recorder::RecordSample(bool continueTicked, DateTime now) {
    RunTimes& run = m_state.run;
    Samples& samples = m_state.samples;
    const CurrentReading& reading = m_state.reading;

    if (!continueTicked && !run.OneSampleRequest)
        return RecordOutcome::Skipped;
    run.OneSampleRequest = false;
    if (samples.LogFileClosed || m_fd < 0)
        return RecordOutcome::Skipped;

    // The first record after a full file starts the list and the graph
    // afresh; the file itself was already changed at the rollover.
    const std::int32_t bufferSize = m_state.context.settings.BufferSize;
    std::int64_t next = std::int64_t{samples.FileRecordCount} + 1;
    const bool restart = next > bufferSize || next < 1;
    if (restart)
        next = 1;
    const auto i = static_cast<std::size_t>(next);
    if (restart)
        truncateSampleBuffers(samples, 1);
    if (!holdSample(samples, static_cast<std::int32_t>(next), bufferSize)) {
        m_lastError = "The sample buffers have no room for sample " + std::to_string(i);
        closeLogFile();
        return RecordOutcome::Failed;
    }
    if (restart) {
        m_views->clearList();
        samples.FileRecordCount = 0;
        m_views->repaintGraph();
    }
    samples.FileRecordCount = static_cast<std::int32_t>(i);

    samples.SampleValues[i] = reading.LastValue;
    samples.SampleTimes[i] = now;
    const bool ac = reading.meter.ac;
    const bool overload = std::fabs(reading.meter.value) > kLargestDisplayValue;
    const auto number = static_cast<std::int32_t>(i);
    // The mark comes first: a record that a crash leaves behind is always
    // known to be unsaved.
    if (!m_marked) {
        if (std::string error = writeUnsavedMark(dataFolder()); !error.empty()) {
            samples.FileRecordCount = number - 1;
            m_lastError = std::move(error);
            closeLogFile();
            return RecordOutcome::Failed;
        }
        m_marked = true;
    }
    if (!writeToLogFile(
            recordLine(number, ac, reading.LastValue, overload, reading.UnitText, now))) {
        samples.FileRecordCount = number - 1;
        return RecordOutcome::Failed;
    }
    m_lastSample = {number, ac, reading.LastValue, overload, reading.UnitText, now};
    m_views->addListRow(
        listRowText(number, ac, reading.LastValue, overload, reading.UnitText, now));
    samples.SampleAC[i] = ac ? 1 : 0;
    m_views->plotGraphPoint(number);
    samples.SampleUnits[i] = reading.UnitText;

    if (number < bufferSize)
        return RecordOutcome::Written;

    // Every file starts with its header at once, even if no record follows.
    if (samples.LogFileNumber >= kLastLogFileNumber) {
        closeLogFile();
        m_lastError = "Too many files!";
        return RecordOutcome::TooManyFiles;
    }
    const int closeError = closeReportingError(m_fd);
    m_fd = -1;
    if (closeError != 0) {
        failRecording("Cannot write", closeError);
        return RecordOutcome::Failed;
    }
    const auto nextFile = static_cast<std::int16_t>(samples.LogFileNumber + 1);
    if (!createLogFile(logFilePath(nextFile)))
        return RecordOutcome::Failed;
    samples.LogFileNumber = nextFile;
    return WriteLogHeader() ? RecordOutcome::Written : RecordOutcome::Failed;
}

void Recorder::EndLogFiles(bool continueTicked) {
    if (continueTicked)
        closeLogFile();
}

void Recorder::closeLogFile() {
    closeDescriptor();
    m_state.samples.LogFileClosed = true;
}

int Recorder::openLogFile(const std::string& path) {
    return openRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC);
}

bool Recorder::createLogFile(const std::string& path) {
    m_openPath = path;
    const int fd = openLogFile(path);
    if (fd < 0) {
        failWithErrno("Cannot create", path, errno);
        return false;
    }
    m_fd = fd;
    m_written = 0;
    m_state.samples.LogFileClosed = false;
    return true;
}

bool Recorder::WriteLogHeader() {
    return writeToLogFile(logHeaderLine());
}

// One whole line per call, handed straight to the system: no user-space buffer
// holds a record back.
bool Recorder::writeToLogFile(const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t count = ::write(m_fd, data, left);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int error = count < 0 ? errno : EIO;
            // A torn line would make the reader stop there; the file keeps
            // only the lines written whole.
            [[maybe_unused]] const int trimmed = ::ftruncate(m_fd, m_written);
            failRecording("Cannot write", error);
            return false;
        }
        data += count;
        left -= static_cast<std::size_t>(count);
    }
    m_written += static_cast<std::int64_t>(text.size());
    return true;
}

bool Recorder::deleteOldLogFiles() {
    const std::string folder = dataFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        failWithErrno("Cannot read folder", folder, errno);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (isWorkingLogFileName(name))
            names.emplace_back(name);
    }
    // Links and other non-folders go (unlink removes a link, never its
    // target); a folder of that name is neither entered nor removed.
    const int dirFd = ::dirfd(dir);
    for (const std::string& name : names) {
        struct stat info {};
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode))
            continue;
        if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) {
            failWithErrno("Cannot delete", folder + "/" + name, errno);
            ::closedir(dir);
            return false;
        }
    }
    ::closedir(dir);
    return true;
}

void Recorder::failWithErrno(const char* action, const std::string& path, int error) {
    m_lastError = std::string(action) + " " + path + ": " + reasonText(error);
    closeLogFile();
}

void Recorder::failRecording(const char* action, int error) {
    failWithErrno(action, m_openPath, error);
}

void Recorder::closeDescriptor() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace zrm
