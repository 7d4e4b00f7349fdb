#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zrm {

struct Settings;

// The largest settings file that is read. A bigger one is taken as damaged: it
// reads as empty, so every key has its default, and it is not rewritten, so a
// stray huge file neither holds up the start nor is copied on every change.
inline constexpr std::size_t kMaxIniFileSize = 1024 * 1024;

// One section of an INI text file: lines "[section]" and "key=value". Section
// and key names match without regard to letter case and around blanks; the
// first matching section and, inside it, the first matching key count. Lines
// starting with ";" are comments. Reads accept LF or CRLF and a UTF-8 byte
// order mark.
//
// Every read works on the file as it is on disk at that moment, since dialogs
// write between reads; a set of keys read together goes through loaded(),
// which reads the file once. A missing or unreadable file, or anything but a
// regular file, reads as an empty one.
class IniFile {
  public:
    IniFile(std::string path, std::string section);
    // The settings file of the program: IniPath, section IniSection.
    explicit IniFile(const Settings& settings);

    // A copy whose reads all answer from the file as it is now, read once.
    // Its writes go to the file as usual but are not seen by its reads.
    IniFile loaded() const;
    // A loaded copy for path that holds content instead of reading the file.
    static IniFile withContent(std::string path, std::string section, std::string content);

    const std::string& path() const { return m_path; }
    const std::string& section() const { return m_section; }

    // Why the file's content is not used although the file is there (for
    // example "The file is larger than 1 MB"); empty when it is read or is
    // simply missing. For a loaded copy, the state of its one read.
    std::string problem() const;

    // The value with leading and trailing blanks and tabs removed, cut to
    // capacity - 1 bytes (capacity counts a terminating zero; a cut never splits
    // a UTF-8 character). A key present with an empty value reads as empty; a
    // missing file, section or key gives defaultText, cut the same way.
    std::string readText(std::string_view key, std::string_view defaultText,
                         std::size_t capacity) const;

    // The value read by profileIntValue, or defaultValue when the file, the
    // section or the key is missing.
    std::int32_t readInt(std::string_view key, std::int32_t defaultValue) const;

    // Stores "key=value", creating the file, the section and the key as needed.
    // An existing key (the first match) keeps its line, its spelling and its
    // line ending, and only its value changes; every other line stays
    // byte for byte. A new file gets CRLF line ends, an existing one the style
    // of its first line. The new content goes to a temporary file in the same
    // folder, which then replaces the old file in one rename, so a crash leaves
    // either the old or the new file. Gives empty text on success, otherwise
    // the reason ("Permission denied", "Not a directory"); the file is then
    // unchanged. A value or key holding a line break is refused, since it would
    // add lines of its own.
    std::string writeText(std::string_view key, std::string_view value) const;

  private:
    struct Content;
    std::shared_ptr<const Content> content() const;

    std::string m_path;
    std::string m_section;
    std::shared_ptr<const Content> m_loaded; // set in loaded copies
};

// The value of key in section of an INI text, trimmed, as readText finds it
// before the cut; nothing when the section or the key is missing.
std::optional<std::string> findIniValue(std::string_view content, std::string_view section,
                                        std::string_view key);

// The INI text with "key=value" stored the way writeText stores it. Nothing
// when the key, value or section name cannot be stored (see writeText).
std::optional<std::string> storeIniValue(std::string_view content, std::string_view section,
                                         std::string_view key, std::string_view value);

// The integer a profile value stands for: leading blanks and tabs, an optional
// minus sign, then decimal digits up to the first other character. No digits
// give 0. Digit runs beyond the 32-bit range saturate at its ends instead of
// wrapping, so a hand-edited huge number stays huge.
std::int32_t profileIntValue(std::string_view text);

// The value limited to -32768..32767: an out-of-range setting lands on the
// nearest end of a 16-bit field rather than wrapping to an unrelated number.
constexpr std::int16_t clampToInt16(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

} // namespace zrm
