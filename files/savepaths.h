#pragma once

#include "meter/meterstate.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zrm {

// Path texts with "/" between folders. Each function first removes leading
// and trailing blanks from its argument; an empty path gives an empty result.

// The path without everything from the first "." after its last "/":
// "/a/test.000" and "/a/test.dat" give "/a/test", "/a/my.data.file" gives
// "/a/my". The path itself when its last component has no dot.
std::string StripExtension(std::string path);

// The path up to, not including, its last "/"; the path itself without one.
std::string FolderOfPath(std::string path);

// Creates the folder and every missing folder above it, leaving existing ones
// alone. Empty text on success, otherwise a message naming the folder that
// could not be made and the reason.
std::string MakeFolderPath(std::string path);

// Whether the last component of path begins with "ZRM." in any letter case:
// the names of the working log files, which a save must not take.
bool isWorkingLogName(const std::string& path);

// "base.nnn", n 0 to 999 written with three digits.
std::string numberedPartPath(const std::string& base, int number);

// Whether there is a recording to save: RecordingUnsaved, and a working log
// file (ZRM.000 to ZRM.999) in dataFolder.
bool hasRecordingToSave(const Samples& samples, const std::string& dataFolder);

enum class SaveStatus {
    Saved,        // every working file copied, the working files deleted
    ReservedName, // a "ZRM." name: refused, the recording stays unsaved
    Declined,     // the user kept the older recording
    Failed,       // the message names the file and the reason
};

struct SaveResult {
    SaveStatus status = SaveStatus::Failed;
    std::string message;      // for ReservedName and Failed
    std::int64_t records = 0; // Saved: the records in all the copies
    std::string firstPart;    // Saved: base.000
};

// Saves the working log files ZRM.000 to ZRM.<LogFileNumber> of dataFolder as
// base.000 … for base = StripExtension(chosenPath), creating missing folders.
// When chosenPath or any numbered part base.000 to base.999 exists,
// confirmOverwrite is asked ("Overwrite file?"); yes deletes those numbered
// parts and nothing else. RecordingUnsaved and the folder's unsaved mark are
// cleared and the working files are deleted only after every copy succeeded (working log files
// only: other ZRM.* names are the user's). The working file must be closed before.
SaveResult saveRecording(Samples& samples, const std::string& dataFolder,
                         const std::string& chosenPath,
                         const std::function<bool()>& confirmOverwrite);

} // namespace zrm
