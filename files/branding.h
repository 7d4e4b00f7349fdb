#pragma once

#include "base/appcontext.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zrm {

// The branding file ZRM.inf: a 4-byte magic and two 513-byte text fields, the
// company name and the web address. A field holds UTF-16 code units, low byte
// first; every byte but the first is stored raised by the field's amount, so
// the texts do not stand in the file as plain characters.

inline constexpr std::uint32_t kBrandingMagic = 0x171B1413; // little-endian at offset 0
inline constexpr std::size_t kBrandingFieldSize = 513;      // bytes per text field
inline constexpr std::size_t kBrandingFieldUnits = 256;     // whole code units per field
inline constexpr std::size_t kBrandingFileSize = 4 + 2 * kBrandingFieldSize; // 1030

// The amounts added to bytes 1 to 512 of the company field and the web field.
// Kept small, so that every character of Latin-1 up to U+00FC (ü) can be
// stored in both fields; the "?" that stands for an unstorable character
// always fits.
inline constexpr std::uint8_t kCompanyFieldAmount = 2;
inline constexpr std::uint8_t kWebFieldAmount = 3;

using BrandingField = std::array<std::uint8_t, kBrandingFieldSize>;

// UTF-8 to UTF-16 code units; each invalid or truncated UTF-8 sequence becomes
// one U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view units);

// The stored form of a UTF-8 text. Only the first 256 code units are text;
// byte 512 takes the low byte of unit 257, and the bytes after the text are
// zero. The addition never wraps: a character with a byte that would pass 255
// is stored as "?" (a surrogate pair as a single "?"), and a pair that would
// straddle the 256-unit end is left out whole.
BrandingField encodeBrandingField(std::string_view text, std::uint8_t amount);

// The field's 256 code units as UTF-8, trailing NULs included. Nothing when a
// byte of 1 to 512 is below the amount, which no writer produces.
std::optional<std::string>
decodeBrandingField(std::span<const std::uint8_t, kBrandingFieldSize> bytes, std::uint8_t amount);

enum class BrandingStatus {
    Ok,
    Missing, // no such file
    Invalid, // unreadable, shorter than 1030 bytes, wrong magic or a damaged field
};

struct BrandingReadResult {
    BrandingStatus status = BrandingStatus::Missing;
    Branding texts; // UTF-8, set only when status is Ok
};

// The start-up read of the file's first 1030 bytes (a shorter file gives
// fewer): each text loses the blanks at both ends of its 256 units
// and is then cut before its first NUL, so blanks just before the NUL stay.
BrandingReadResult parseBrandingAtStartup(std::span<const std::uint8_t> head);
// The same read of a file; only a regular file is read, anything else in its
// place (a FIFO, a device, a folder) is invalid.
BrandingReadResult readBrandingAtStartup(const std::filesystem::path& file);

// The About box read: the full 256-unit texts, NULs included, with the magic
// not compared. A missing file (or one that is not a regular file) gives two
// empty texts; a field that is cut short or damaged gives an empty text.
Branding parseBrandingForAbout(std::span<const std::uint8_t> head);
Branding readBrandingForAbout(const std::filesystem::path& file);

// A text as a label shows it: up to its first NUL.
std::string textBeforeNul(std::string_view text);

// Writes the magic and both fields over the start of the file, creating it
// when missing; bytes after the first 1030 are left as they are. Anything but
// a regular file in its place is refused. Returns an empty text on success,
// otherwise the reason for the failure.
std::string writeBrandingFile(const std::filesystem::path& file, std::string_view companyName,
                              std::string_view webAddress);

} // namespace zrm
