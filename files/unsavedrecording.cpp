/*
 * Tracks an unsaved recording through a mark file and can move its working log files out of the
 * way. Detection needs both the mark and ZRM.000, and then counts upwards through the numbered
 * files. Moving creates a new folder inside the data folder, lists the working files, renames them
 * one by one and removes the mark last. Errors of the system calls come back as message texts.
 */
#include "files/unsavedrecording.h"

#include "files/recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zrm {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarkName = ".unsaved";
constexpr int kLastLogFileNumber = 999;

// Said in the mark itself, for whoever looks into the folder.
constexpr std::string_view kMarkText =
    "The working log files ZRM.000, ZRM.001, ... in this folder hold a recording that has not "
    "been saved.\n";

std::string markPath(const std::string& dataFolder) {
    return dataFolder + "/" + kMarkName;
}

std::string workingFilePath(const std::string& dataFolder, int number) {
    char name[16];
    std::snprintf(name, sizeof name, "ZRM.%03d", number);
    return dataFolder + "/" + name;
}

// A symbolic link is not followed and so is not a regular file; a missing or unreadable path gives
// false as well.
bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

} // namespace

std::string writeUnsavedMark(const std::string& dataFolder) {
    const std::string path = markPath(dataFolder);
    // O_TRUNC lets an existing mark be written anew. O_NOFOLLOW refuses a link in its place, and
    // O_NONBLOCK keeps the open from waiting if a FIFO has that name.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return "Cannot create " + path + ": " + std::strerror(errno);
    const ssize_t written = ::write(fd, kMarkText.data(), kMarkText.size());
    // errno is kept before close, which may change it. A short write is accepted, since
    // unsavedRecordingLastFile tests the mark's file type and not its text.
    const int error = written < 0 ? errno : 0;
    ::close(fd);
    if (error != 0)
        return "Cannot write " + path + ": " + std::strerror(error);
    return {};
}

void removeUnsavedMark(const std::string& dataFolder) {
    ::unlink(markPath(dataFolder).c_str());
}

std::optional<int> unsavedRecordingLastFile(const std::string& dataFolder) {
    if (!isRegularFile(markPath(dataFolder)) || !isRegularFile(workingFilePath(dataFolder, 0)))
        return std::nullopt;
    // Counting stops at the first gap: with 000, 001 and 003 present the result is 1.
    int last = 0;
    while (last < kLastLogFileNumber && isRegularFile(workingFilePath(dataFolder, last + 1)))
        ++last;
    return last;
}

std::string unsavedFolderName(DateTime time) {
    using namespace std::chrono;
    // floor rounds down for times before 1970 too, so the time of day is never negative. Fractions
    // of a second are dropped from the name.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char name[48];
    std::snprintf(name, sizeof name, "unsaved-%04d-%02u-%02uT%02d-%02d-%02d",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return name;
}

MovedRecording moveUnsavedRecording(const std::string& dataFolder, DateTime now) {
    MovedRecording moved;
    const std::string name = dataFolder + "/" + unsavedFolderName(now);
    std::string folder = name;
    // mkdir both tests and claims the name in one step, so two processes cannot take the same
    // folder. The names tried are the plain one, then "-2", "-3" and so on; if "-1000" is taken as
    // well, the move gives up.
    for (int suffix = 2; ::mkdir(folder.c_str(), 0777) != 0; ++suffix) {
        if (errno != EEXIST || suffix > 1000) {
            moved.error = "Cannot create folder " + folder + ": " + std::strerror(errno);
            return moved;
        }
        folder = name + "-" + std::to_string(suffix);
    }

    std::error_code ec;
    // The names are collected before the first rename because changing a folder while reading it
    // can make entries be missed. A read error therefore also comes before any file has moved.
    std::vector<std::string> names;
    for (fs::directory_iterator it(dataFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string fileName = it->path().filename().string();
        // Folders that happen to carry such a name are not part of a recording.
        if (isWorkingLogFileName(fileName) && !fs::is_directory(it->symlink_status(ec)))
            names.push_back(fileName);
    }
    if (ec) {
        moved.error = "Cannot read folder " + dataFolder + ": " + ec.message();
        return moved;
    }
    for (const std::string& fileName : names) {
        const std::string from = dataFolder + "/" + fileName;
        // The new folder lies inside dataFolder, so a rename is enough and no data is copied.
        if (::rename(from.c_str(), (folder + "/" + fileName).c_str()) != 0) {
            moved.error = "Cannot move " + from + " to " + folder + ": " + std::strerror(errno);
            return moved;
        }
    }
    removeUnsavedMark(dataFolder);
    // Set only once everything has moved, so a non-empty folder means success.
    moved.folder = folder;
    return moved;
}

} // namespace zrm
