#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zrm {

// The broker password of the window, beside ZRM.ini in the program folder.
inline constexpr const char* kPasswordFileName = "ZRM.password";

// The longest password, in bytes: an MQTT password's length is 16 bits.
inline constexpr std::size_t kLongestPassword = 65535;

// The password in a file: its first line without the line end. Refused, with
// the reason in error, when the file cannot be read, is not a regular file,
// can be read by the group or by others (mode 0600 or 0400 is wanted: a
// password others can read is no secret), or its first line is refused by
// passwordFromText.
std::optional<std::string> readPasswordFile(const std::string& path, std::string& error);

// The password in the first bytes of a password file: all of them, or at
// least the first kLongestPassword + 2 (room for the line end) when there is
// no line feed before. Refused, with the reason in error ("holds no password"),
// when the first line is empty, longer than kLongestPassword or holds a NUL,
// which would cut the password short where the client library reads it.
std::optional<std::string> passwordFromText(std::string_view text, std::string& error);

// Stores password as the only line of path with mode 0600; a password with a
// line break or a NUL is refused, as the reader would not take it whole. The file is written
// beside it and renamed over it, so a crash leaves the old or the new one and
// the password is never readable by others on the way. Empty text on success,
// otherwise the reason.
std::string writePasswordFile(const std::string& path, const std::string& password);

// Removes path; a missing file is no error. Empty text on success.
std::string removePasswordFile(const std::string& path);

} // namespace zrm
