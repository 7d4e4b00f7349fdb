/*
 * Turns the working log files of a data folder into numbered files under a name the user chose.
 * saveRecording checks the name, makes the folder, asks before replacing older parts, copies every
 * working file and only then clears the unsaved state and deletes the originals. That order keeps
 * the working files in place until all the copies exist. The path functions work on text alone,
 * except MakeFolderPath, which creates folders.
 */
#include "files/savepaths.h"

#include "base/trim.h"
#include "files/recorder.h"
#include "files/unsavedrecording.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace zrm {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLogFileNumber = 999;

constexpr const char* kReservedNameMessage =
    "Names beginning with \"ZRM.\" belong to the working log files. Please choose another name.";

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link named so is one too (removing it leaves its target alone); a folder
// named so is not.
bool isWorkingLogFile(const fs::directory_entry& entry) {
    // symlink_status looks at the link itself, so a link to a folder counts as a file here.
    std::error_code ec;
    return isWorkingLogFileName(entry.path().filename().string()) &&
           !fs::is_directory(entry.symlink_status(ec));
}

// The working log files in dataFolder: every ZRM.000 to ZRM.999 that is not
// a folder.
std::vector<fs::path> workingLogFiles(const std::string& dataFolder, std::error_code& ec) {
    std::vector<fs::path> files;
    // An error ends the loop and leaves ec set, with the files found so far in the result, so a
    // caller that needs the full list must check ec.
    for (fs::directory_iterator it(dataFolder, ec), end; !ec && it != end; it.increment(ec))
        if (isWorkingLogFile(*it))
            files.push_back(it->path());
    return files;
}

// Lines after the header, counting a last line without its line end.
std::int64_t recordsInFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    std::int64_t lines = 0;
    // Starting with a line end keeps an empty file at 0 lines. A header and two records without a
    // final line end have 2 line ends, count as 3 lines and give 2 records.
    char last = '\n';
    char buffer[65536];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        lines += std::count(buffer, buffer + count, '\n');
        last = buffer[count - 1];
    }
    std::fclose(file);
    if (last != '\n')
        ++lines;
    return std::max<std::int64_t>(lines - 1, 0);
}

SaveResult outcome(SaveStatus status, std::string message = {}) {
    SaveResult result;
    result.status = status;
    result.message = std::move(message);
    return result;
}

std::string failure(const std::string& action, const std::string& path, const std::error_code& ec) {
    return "Cannot " + action + " " + path + ": " + ec.message();
}

} // namespace

std::string StripExtension(std::string path) {
    path = std::string(trimSpaces(path));
    const auto slash = path.rfind('/');
    // The search starts after the last slash, so a dot in a folder name does not count:
    // "/a.b/test" stays whole.
    const auto dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string FolderOfPath(std::string path) {
    path = std::string(trimSpaces(path));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

std::string MakeFolderPath(std::string path) {
    path = std::string(trimSpaces(path));
    if (path.empty())
        return {};
    auto makeFolder = [](const std::string& folder) -> std::string {
        std::error_code ec;
        if (fs::is_directory(folder, ec))
            return {};
        fs::create_directory(folder, ec);
        // Looking again, instead of relying on the result of create_directory, accepts a folder
        // that another process made in the meantime.
        if (fs::is_directory(folder))
            return {};
        if (!ec)
            ec = std::make_error_code(std::errc::not_a_directory);
        return failure("create folder", folder, ec);
    };
    // create_directory makes one level only, so parents come first: "/a/b/c" makes "/a", then
    // "/a/b", and the last return makes the whole path. The slash at position 0 is skipped because
    // the root has no name to create.
    for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (slash > 0)
            if (auto message = makeFolder(path.substr(0, slash)); !message.empty())
                return message;
    return makeFolder(path);
}

bool isWorkingLogName(const std::string& path) {
    // A base name of ZRM, with or without an extension, would number its
    // copies as the working log files are numbered.
    const std::string base = lastComponent(StripExtension(path));
    if (base.size() != 3)
        return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(base[i])) != "ZRM"[i])
            return false;
    return true;
}

std::string numberedPartPath(const std::string& base, int number) {
    char extension[8];
    std::snprintf(extension, sizeof extension, ".%03d", number);
    return base + extension;
}

bool hasRecordingToSave(const Samples& samples, const std::string& dataFolder) {
    if (!samples.RecordingUnsaved)
        return false;
    // A folder that cannot be read counts as having no recording, unless working files were found
    // before the error.
    std::error_code ec;
    return !workingLogFiles(dataFolder, ec).empty();
}

SaveResult saveRecording(Samples& samples, const std::string& dataFolder,
                         const std::string& chosenPath,
                         const std::function<bool()>& confirmOverwrite) {
    const std::string chosen = std::string(trimSpaces(chosenPath));
    if (isWorkingLogName(chosen))
        return outcome(SaveStatus::ReservedName, kReservedNameMessage);
    const std::string base = StripExtension(chosen);

    // A bare name lies in the current folder, which exists.
    if (chosen.find('/') != std::string::npos) {
        const std::string folder = FolderOfPath(chosen);
        std::error_code ec;
        // For "/test" the folder is empty text, meaning the root, which needs no creating.
        if (!folder.empty() && !fs::is_directory(folder, ec))
            if (auto message = MakeFolderPath(folder); !message.empty())
                return outcome(SaveStatus::Failed, message);
    }

    std::vector<std::string> olderParts;
    std::error_code ec;
    // All 1000 numbers are looked at, not just those about to be written: if an older recording
    // has parts 000 to 004 and the new one only 000 and 001, the old 002 to 004 would otherwise
    // seem to belong to the new one.
    for (int n = 0; n <= kMaxLogFileNumber; ++n) {
        std::string part = numberedPartPath(base, n);
        const auto status = fs::symlink_status(part, ec);
        if (fs::exists(status) && !fs::is_directory(status))
            olderParts.push_back(std::move(part));
    }
    if (fs::exists(fs::symlink_status(chosen, ec)) || !olderParts.empty()) {
        // A missing confirmOverwrite counts as a no.
        if (!confirmOverwrite || !confirmOverwrite())
            return outcome(SaveStatus::Declined);
        for (const auto& part : olderParts)
            if (!fs::remove(part, ec) && ec)
                return outcome(SaveStatus::Failed, failure("delete", part, ec));
    }

    SaveResult saved{SaveStatus::Saved, {}, 0, numberedPartPath(base, 0)};
    // The number is that of the last file, not a count: 2 copies ZRM.000, ZRM.001 and ZRM.002.
    // ZRM.000 is copied in every case.
    const int last = std::clamp<int>(samples.LogFileNumber, 0, kMaxLogFileNumber);
    for (int n = 0; n <= last; ++n) {
        const std::string from = numberedPartPath(dataFolder + "/ZRM", n);
        const std::string to = numberedPartPath(base, n);
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        // Copies already made stay at the destination, while the working files and
        // RecordingUnsaved are untouched, so the save can be tried again; it will then ask about
        // overwriting those copies.
        if (ec)
            return outcome(SaveStatus::Failed, failure("copy", from + " to " + to, ec));
        saved.records += recordsInFile(to);
    }
    // All copies exist from here on. A failure to list or delete the working files still returns
    // Failed, but with the flag and the mark already cleared.
    samples.RecordingUnsaved = false;
    removeUnsavedMark(dataFolder);

    // The folder is listed again instead of counting up to last, so working files with higher
    // numbers go too.
    const auto working = workingLogFiles(dataFolder, ec);
    if (ec)
        return outcome(SaveStatus::Failed, failure("read folder", dataFolder, ec));
    for (const auto& file : working)
        if (!fs::remove(file, ec) && ec)
            return outcome(SaveStatus::Failed, failure("delete", file.string(), ec));
    return saved;
}

} // namespace zrm
