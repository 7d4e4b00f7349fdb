/*
 * Reads and rewrites single keys of one INI section. splitLines cuts the text into lines and
 * parseLine sorts them; Content then keeps the section's entries for reads, while locate keeps
 * line positions for findIniValue and for the rewrite in withValue. A read takes m_loaded when it
 * is set and otherwise goes through loadFile. A write runs refusal, loadFile, withValue and
 * replaceFile in that order and leaves m_loaded alone. RawLine, ParsedLine and Location hold
 * views, so the text they were cut from must outlive them.
 */
#include "base/inifile.h"

#include "base/appcontext.h"
#include "base/trim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace zrm {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kNewFileLineEnd = "\r\n";

// Folds only A to Z, whatever the locale; bytes of multi-byte UTF-8 characters pass unchanged, so
// accented letters must match exactly.
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The size test comes first because std::equal takes its length from a alone and would otherwise
// run past a shorter b.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

// Text and ending together are exactly the bytes of the line, so writing both back for each line
// reproduces the file.
struct RawLine {
    std::string_view text; // without its line end
    // "\n" or "\r\n"; for a last line without "\n", a lone "\r" (a file cut
    // between the two) or nothing.
    std::string_view ending;
};

// What a line needs after its ending before another line can follow it.
std::string_view completion(const RawLine& line, std::string_view lineEnd) {
    if (line.ending.ends_with('\n'))
        return {};
    // A lone "\r" already holds half of a CRLF and needs just the "\n"; adding a full lineEnd
    // there would leave a stray "\r" in the file.
    return line.ending.empty() ? lineEnd : "\n";
}

// Empty content gives no lines, and a final "\n" does not start another, empty line.
std::vector<RawLine> splitLines(std::string_view content) {
    std::vector<RawLine> lines;
    while (!content.empty()) {
        const auto newline = content.find('\n');
        if (newline == std::string_view::npos) {
            // As a number, cr is 0 or 1, so it moves the cut before a final "\r": "a\r" becomes
            // text "a" with ending "\r".
            const bool cr = content.back() == '\r';
            lines.push_back(
                {content.substr(0, content.size() - cr), content.substr(content.size() - cr)});
            break;
        }
        // For "a\r\nb" the newline is at 2, so textLength is 1 and the ending takes 2 + 1 - 1 = 2
        // characters. The newline > 0 test keeps the look back inside the text.
        const bool crlf = newline > 0 && content[newline - 1] == '\r';
        const auto textLength = crlf ? newline - 1 : newline;
        lines.push_back(
            {content.substr(0, textLength), content.substr(textLength, newline + 1 - textLength)});
        content.remove_prefix(newline + 1);
    }
    return lines;
}

// Other covers blank lines, comments and lines without "="; reads pass over them and withValue
// copies them as they are.
enum class LineKind { Other, Section, Entry };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // trimmed value of an entry
};

// The order of the tests decides the kind: ";" and "[" are looked at before "=", so ";a=b" is a
// comment and "[a=b]" a section.
ParsedLine parseLine(std::string_view text) {
    const std::string_view line = trimBlanksAndTabs(text);
    if (line.empty() || line.front() == ';')
        return {};
    if (line.front() == '[') {
        const std::string_view body = line.substr(1);
        // Text after the "]" is ignored. Without a "]" find gives npos, and the whole rest of the
        // line becomes the name.
        return {LineKind::Section, trimBlanksAndTabs(body.substr(0, body.find(']'))), {}};
    }
    // The first "=" divides the line, so "k=a=b" has the name "k" and the value "a=b".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return {};
    return {LineKind::Entry, trimBlanksAndTabs(line.substr(0, equals)),
            trimBlanksAndTabs(line.substr(equals + 1))};
}

// Where a key stands in the split file. Only the first section of the name
// counts, as only the first key of the name inside it.
struct Location {
    std::optional<std::size_t> sectionLine;
    std::size_t sectionEnd = 0; // one past the section's last line
    std::optional<std::size_t> keyLine;
    std::string_view keyName; // spelling found in the file
    std::string_view value;
};

// Follows the same matching rules as Content but keeps line numbers, which a rewrite needs. A
// change to the rules in one must be made in the other, or reads and writes would pick different
// lines.
Location locate(const std::vector<RawLine>& lines, std::string_view section, std::string_view key) {
    Location where;
    where.sectionEnd = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = parseLine(lines[i].text);
        if (parsed.kind == LineKind::Section) {
            // Once the section is found, the next header ends it, even one that repeats its name.
            // This test must come before the name test, or a repeated header would move
            // sectionLine.
            if (where.sectionLine) {
                where.sectionEnd = i;
                break;
            }
            if (sameName(parsed.name, section))
                where.sectionLine = i;
        } else if (parsed.kind == LineKind::Entry && where.sectionLine && !where.keyLine &&
                   sameName(parsed.name, key)) {
            where.keyLine = i;
            where.keyName = parsed.name;
            where.value = parsed.value;
        }
    }
    return where;
}

// With the mark left in place, a header on the first line would not begin with "[" and its section
// would not be found.
std::string_view withoutByteOrderMark(std::string_view content) {
    if (content.starts_with(kByteOrderMark))
        content.remove_prefix(kByteOrderMark.size());
    return content;
}

std::string errorText(int error) {
    return std::generic_category().message(error);
}

// A missing file has exists false and an empty reason. That lets writeText create it, while a file
// with a reason is left as it is.
struct LoadedFile {
    bool exists = false;
    std::string content;
    mode_t mode = 0;    // permission bits of an existing file
    std::string reason; // why it could not be read; empty when it could, or is missing
};

const char* const kTooLarge = "The file is larger than 1 MB";

// Opens without blocking, so that a FIFO or device in the file's place is
// refused instead of waited on. Reads at most one buffer beyond the size
// limit, whatever size the file claims.
LoadedFile loadFile(const std::string& path) {
    LoadedFile file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT)
            file.reason = errorText(errno);
        return file;
    }
    struct stat info {};
    // Asking the open descriptor rather than the path makes sure that the file checked here is the
    // one read below.
    if (::fstat(fd, &info) != 0) {
        file.reason = errorText(errno);
    } else if (!S_ISREG(info.st_mode)) {
        file.reason = "Not a regular file";
    } else if (static_cast<std::uint64_t>(info.st_size) > kMaxIniFileSize) {
        file.reason = kTooLarge;
    } else {
        file.exists = true;
        // The mask drops the file type bits and keeps the permissions, which replaceFile gives to
        // the new file.
        file.mode = info.st_mode & 07777;
        char buffer[8192];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count > 0) {
                file.content.append(buffer, static_cast<std::size_t>(count));
                if (file.content.size() > kMaxIniFileSize) {
                    file.reason = kTooLarge; // it grew while being read
                    break;
                }
            } else if (count == 0) {
                // A count of 0 is the end of the file. A read interrupted by a signal matches none
                // of these branches and is simply tried again.
                break;
            } else if (errno != EINTR) {
                file.reason = errorText(errno);
                break;
            }
        }
        // What was read before a failure is dropped, so that the keys fall back to their defaults
        // together instead of mixing with half a file.
        if (!file.reason.empty()) {
            file.exists = false;
            file.content.clear();
        }
    }
    ::close(fd);
    return file;
}

// One byte of capacity is set aside for the terminating zero, so a capacity of 1 gives empty text
// just as 0 does. The zero itself is not part of the result.
std::string cutToCapacity(std::string_view text, std::size_t capacity) {
    if (capacity == 0)
        return {};
    std::size_t length = std::min(text.size(), capacity - 1);
    if (length < text.size()) {
        // UTF-8 continuation bytes have the form 10xxxxxx. For bytes 61 C3 A9 and capacity 3,
        // length starts at 2, where A9 is a continuation; it drops to 1, and only 61 is kept.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    return std::string(text.substr(0, length));
}

// umask can be read only by setting it, so the old mask is put back at once. With a mask of 022
// the result is 0644, as for a file created the usual way.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A symbolic link stays a link: the file it points to is the one replaced.
std::string replacementTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // realpath with a null buffer allocates the result, which must be released with free.
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            std::string target(resolved);
            std::free(resolved);
            return target;
        }
    }
    return path;
}

std::string replaceFile(const std::string& path, std::string_view content, mode_t mode) {
    const std::string target = replacementTarget(path);
    // The temporary file stands beside the target because rename cannot cross file systems.
    // mkstemp replaces the six X characters in place, so temporary then holds the real name.
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return errorText(errno);

    // Keeps the first failure. Later steps are skipped once it is set, and errno itself could be
    // overwritten by the cleanup calls.
    int error = 0;
    // mkstemp creates the file for its owner alone, so the wanted mode must be set explicitly.
    if (::fchmod(fd, mode) != 0)
        error = errno;
    while (error == 0 && !content.empty()) {
        // write may take fewer bytes than offered; the part taken is removed and the loop goes on
        // with the rest.
        const ssize_t count = ::write(fd, content.data(), content.size());
        if (count >= 0)
            content.remove_prefix(static_cast<std::size_t>(count));
        else if (errno != EINTR)
            error = errno;
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on a
    // file without its content.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // The descriptor is closed after a failure too, but a close error counts only when nothing
    // failed before it.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return errorText(error);
    }
    return {};
}

// A lone "\r" counts as well: at the end of a value it would join a following "\n" and be read as
// part of the line end.
bool holdsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Why "key=value" cannot be stored in section; empty when it can.
std::string refusal(std::string_view section, std::string_view keyName, std::string_view value) {
    // These tests mirror parseLine, so that a stored line reads back as the same key. Key "a=b"
    // with value "c" would come back as key "a" with value "b=c". The name must already be
    // trimmed.
    if (keyName.empty() || keyName.front() == '[' || keyName.front() == ';' ||
        keyName.find('=') != std::string_view::npos || holdsLineBreak(keyName))
        return "Invalid key name";
    if (holdsLineBreak(value))
        return "The value holds a line break";
    // parseLine ends a section name at the first "]", so "a]b" would read back as "a" and the key
    // would not be found again.
    if (section.empty() || section.find(']') != std::string_view::npos || holdsLineBreak(section))
        return "Invalid section name";
    return {};
}

// storeIniValue for a key and section that refusal() accepts.
std::string withValue(std::string_view fileContent, std::string_view section,
                      std::string_view keyName, std::string_view value) {
    const bool hasMark = fileContent.starts_with(kByteOrderMark);
    const std::vector<RawLine> lines = splitLines(withoutByteOrderMark(fileContent));
    // Only the first line decides the style. An empty file, or a single line without "\n", gets
    // CRLF.
    const std::string_view lineEnd = !lines.empty() && lines.front().ending.ends_with('\n')
                                         ? lines.front().ending
                                         : kNewFileLineEnd;
    const Location where = locate(lines, section, keyName);

    // A new key goes after the section's last non-blank line, so blank lines
    // that separate it from the next section stay where they are.
    std::optional<std::size_t> insertAfter;
    if (where.sectionLine && !where.keyLine) {
        // Starts at the header so that an empty section works too. For the lines "[A]", "x=1", "",
        // "[B]" the search covers 1 and 2 and stops at 1, which puts the new key above the blank
        // line.
        insertAfter = *where.sectionLine;
        for (std::size_t i = *where.sectionLine + 1; i < where.sectionEnd; ++i) {
            if (!trimBlanksAndTabs(lines[i].text).empty())
                insertAfter = i;
        }
    }

    std::string content;
    content.reserve(fileContent.size() + keyName.size() + value.size() + section.size() + 16);
    if (hasMark)
        content += kByteOrderMark;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // An empty optional equals no index, so without a key line every line is copied. The key's
        // line is built anew without blanks: " Foo = 1" set to 2 becomes "Foo=2".
        if (where.keyLine == i) {
            content.append(where.keyName).append("=").append(value);
        } else {
            content += lines[i].text;
        }
        if (insertAfter == i) {
            // If this is the file's last line and has no line end, completion supplies one;
            // otherwise the new key would be glued to it.
            content.append(lines[i].ending).append(completion(lines[i], lineEnd));
            content.append(keyName).append("=").append(value).append(lineEnd);
        } else {
            content += lines[i].ending;
        }
    }
    if (!where.sectionLine) {
        if (!lines.empty()) {
            // First ends an unfinished last line, then adds a blank line unless the last one is
            // blank already. "[A]\r\nx=1" gains "\r\n\r\n" before the new header.
            content += completion(lines.back(), lineEnd);
            if (!trimBlanksAndTabs(lines.back().text).empty())
                content += lineEnd;
        }
        content.append("[").append(section).append("]").append(lineEnd);
        content.append(keyName).append("=").append(value).append(lineEnd);
    }
    return content;
}

} // namespace

// The file split once into the entries of its section, so that reading
// every key of a load costs one pass over the file.
struct IniFile::Content {
    // Names and values are copies, so the text given to the constructor may go away afterwards.
    // Repeated names are all kept, and value() takes the first.
    std::vector<std::pair<std::string, std::string>> entries; // name and value, in file order
    std::string problem; // why a file that is there is not used

    Content(std::string_view text, std::string_view section) {
        bool inSection = false;
        for (const RawLine& line : splitLines(withoutByteOrderMark(text))) {
            const ParsedLine parsed = parseLine(line.text);
            if (parsed.kind == LineKind::Section) {
                if (inSection)
                    break; // only the first section of the name counts
                inSection = sameName(parsed.name, section);
            } else if (parsed.kind == LineKind::Entry && inSection) {
                entries.emplace_back(parsed.name, parsed.value);
            }
        }
    }

    // The result points into entries and is valid only as long as this Content lives.
    std::optional<std::string_view> value(std::string_view key) const {
        for (const auto& [name, value] : entries)
            if (sameName(name, key))
                return value;
        return std::nullopt;
    }
};

std::optional<std::string> findIniValue(std::string_view content, std::string_view section,
                                        std::string_view key) {
    const std::vector<RawLine> lines = splitLines(withoutByteOrderMark(content));
    const Location where = locate(lines, section, key);
    if (!where.keyLine)
        return std::nullopt;
    return std::string(where.value);
}

std::optional<std::string> storeIniValue(std::string_view content, std::string_view section,
                                         std::string_view key, std::string_view value) {
    const std::string_view keyName = trimBlanksAndTabs(key);
    if (!refusal(section, keyName, value).empty())
        return std::nullopt;
    return withValue(content, section, keyName, value);
}

IniFile::IniFile(std::string path, std::string section)
    : m_path(std::move(path)), m_section(std::move(section)) {}

IniFile::IniFile(const Settings& settings) : IniFile(settings.IniPath, settings.IniSection) {}

// On a copy that is already loaded, content() returns the held entries, so this does not read the
// file again.
IniFile IniFile::loaded() const {
    IniFile copy = *this;
    copy.m_loaded = content();
    return copy;
}

IniFile IniFile::withContent(std::string path, std::string section, std::string content) {
    IniFile file(std::move(path), std::move(section));
    // The size limit of loadFile is applied here too, so text that is too large reads as empty
    // with the same problem text.
    const bool tooLarge = content.size() > kMaxIniFileSize;
    auto held = std::make_shared<Content>(tooLarge ? std::string_view() : content, file.m_section);
    if (tooLarge)
        held->problem = kTooLarge;
    file.m_loaded = std::move(held);
    return file;
}

// Without m_loaded each call reads and parses the file anew, so two calls may see different states
// of it.
std::shared_ptr<const IniFile::Content> IniFile::content() const {
    if (m_loaded)
        return m_loaded;
    LoadedFile file = loadFile(m_path);
    auto held = std::make_shared<Content>(file.content, m_section);
    held->problem = std::move(file.reason);
    return held;
}

std::string IniFile::problem() const {
    return content()->problem;
}

std::string IniFile::readText(std::string_view key, std::string_view defaultText,
                              std::size_t capacity) const {
    // Held for the whole call, because value points into it and an unloaded object keeps no other
    // reference.
    const std::shared_ptr<const Content> held = content();
    const std::optional<std::string_view> value = held->value(key);
    return cutToCapacity(value ? *value : defaultText, capacity);
}

std::int32_t IniFile::readInt(std::string_view key, std::int32_t defaultValue) const {
    const std::shared_ptr<const Content> held = content();
    const std::optional<std::string_view> value = held->value(key);
    return value ? profileIntValue(*value) : defaultValue;
}

std::string IniFile::writeText(std::string_view key, std::string_view value) const {
    const std::string_view keyName = trimBlanksAndTabs(key);
    if (std::string reason = refusal(m_section, keyName, value); !reason.empty())
        return reason;

    // Reads the file from disk even in a loaded copy, so that changes made to other keys since
    // then are kept.
    const LoadedFile file = loadFile(m_path);
    if (!file.reason.empty())
        return file.reason;
    return replaceFile(m_path, withValue(file.content, m_section, keyName, value),
                       file.exists ? file.mode : newFileMode());
}

std::int32_t profileIntValue(std::string_view text) {
    // 2147483648, the magnitude of the lowest 32-bit number and one more than the highest.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    const auto start = text.find_first_not_of(kBlanks);
    if (start == std::string_view::npos)
        return 0;
    text.remove_prefix(start);
    const bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        // Capping at each digit keeps the product far inside 64 bits however long the run is.
        // "99999999999" stops at 2147483648, which becomes 2147483647 below, or -2147483648 after
        // a minus sign.
        magnitude = std::min(magnitude * 10 + (c - '0'), kLimit);
    }
    if (negative)
        return static_cast<std::int32_t>(-magnitude);
    return static_cast<std::int32_t>(std::min<std::int64_t>(magnitude, kLimit - 1));
}

} // namespace zrm
