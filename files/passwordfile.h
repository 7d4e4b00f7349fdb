#pragma once

#include <optional>
#include <string>

namespace zrm {

// The broker password of the window, beside ZRM.ini in the program folder.
inline constexpr const char* kPasswordFileName = "ZRM.password";

// The password in a file: its first line without the line end. Refused, with
// the reason in error, when the file cannot be read, is not a regular file,
// is empty, or can be read by the group or by others (mode 0600 or 0400 is
// wanted): a password others can read is no secret.
std::optional<std::string> readPasswordFile(const std::string& path, std::string& error);

// Stores password as the only line of path with mode 0600. The file is written
// beside it and renamed over it, so a crash leaves the old or the new one and
// the password is never readable by others on the way. Empty text on success,
// otherwise the reason.
std::string writePasswordFile(const std::string& path, const std::string& password);

// Removes path; a missing file is no error. Empty text on success.
std::string removePasswordFile(const std::string& path);

} // namespace zrm
