#pragma once

#include "base/datetime.h"

#include <optional>
#include <string>

namespace zrm {

// Whether the working log files of a data folder hold a recording nobody has
// saved outlives the process that recorded it: a mark file in the folder
// (<dataFolder>/.unsaved), written with the first record of a recording and
// removed when the recording is saved, given up or replaced. A program that
// starts after a crash, or after zrm-cli record, finds the recording by it.

// Writes the mark. Empty text on success, otherwise the message naming the
// file and the reason.
std::string writeUnsavedMark(const std::string& dataFolder);

// Removes the mark; a missing mark is no error.
void removeUnsavedMark(const std::string& dataFolder);

// The number of the last working log file of an unsaved recording in
// dataFolder (ZRM.000 up to it all present), when the mark is there and
// ZRM.000 exists; nothing otherwise.
std::optional<int> unsavedRecordingLastFile(const std::string& dataFolder);

// "unsaved-2026-12-14T15-30-00": the folder an unsaved recording moves to.
std::string unsavedFolderName(DateTime time);

struct MovedRecording {
    std::string folder; // where the working log files went, when they moved
    std::string error;  // why they did not; empty on success
};

// Moves the working log files ZRM.000 to ZRM.999 of dataFolder into a new
// folder unsavedFolderName(now) beside them (a suffix "-2", "-3", … when
// that name is taken) and removes the mark. On an error, files already
// moved stay in the new folder and the mark stays.
MovedRecording moveUnsavedRecording(const std::string& dataFolder, DateTime now);

} // namespace zrm
