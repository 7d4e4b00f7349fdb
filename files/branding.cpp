/*
 * Converts two branding texts to and from a 1030-byte file head: a 4-byte magic number, then two
 * fields of 513 bytes. A text is turned from UTF-8 into UTF-16 units, laid out low byte first, and
 * its bytes except the first are raised by an amount that differs in name per field; reading
 * undoes these steps in reverse. Startup reading demands the full length, the magic number and two
 * decodable fields, while the About reading takes each field by itself. Writing replaces the head
 * in place.
 */
#include "files/branding.h"

#include "base/trim.h"

#include "base/regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zrm {

// encodeBrandingField puts '?' (63) where a character does not fit and does not test it again, so
// 63 plus the amount must stay within a byte: at most 192.
static_assert(kCompanyFieldAmount <= 0xFF - '?' && kWebFieldAmount <= 0xFF - '?');

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr std::size_t kCompanyOffset = 4;
// 4 + 513 = 517; the second field then ends at 1030, the size of the head.
constexpr std::size_t kWebOffset = kCompanyOffset + kBrandingFieldSize;

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// For U+1F600 the remainder is 0xF600: its upper bits 0x3D give 0xD83D and its lower ten bits
// 0x200 give 0xDE00.
void appendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out += static_cast<char16_t>(codePoint);
        return;
    }
    codePoint -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
    out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
}

// Takes the code point as it is, so lone surrogates have to be replaced before the call, as
// utf16ToUtf8 does. U+00E9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Whether a code unit at the given unit index survives the addition: the byte
// at offset 0 is stored unchanged, the bytes at 1 to 512 are raised by amount,
// and the byte at 513 (high byte of unit 257) is not stored at all.
bool fits(std::size_t index, char16_t unit, std::uint8_t amount) {
    // With an amount of 10, the unit 0x00FA fits at index 0, where its low byte is stored
    // unraised, but not at index 1, where 250 + 10 exceeds 255.
    const std::size_t lowAt = 2 * index;
    const std::size_t highAt = lowAt + 1;
    if (lowAt >= 1 && lowAt < kBrandingFieldSize && (unit & 0xFF) + amount > 0xFF)
        return false;
    if (highAt < kBrandingFieldSize && (unit >> 8) + amount > 0xFF)
        return false;
    return true;
}

// Up to the first 1030 bytes of a regular file; nothing when it cannot be
// opened or read, missing set when there is no such file.
std::optional<std::vector<std::uint8_t>> readHead(const std::filesystem::path& file,
                                                  bool* missing = nullptr) {
    const RegularFile in(file.string());
    if (missing)
        *missing = in.missing();
    if (!in.isOpen())
        return std::nullopt;
    std::vector<std::uint8_t> bytes(kBrandingFileSize);
    std::size_t got = 0;
    // A read may deliver less than asked for, so the loop goes on until the head is full or the
    // file ends. A shorter file is no error here: the result is just shorter, and the callers
    // check its length.
    while (got < bytes.size()) {
        const ssize_t n = ::read(in.fd(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

std::optional<std::string> decodeAt(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                                    std::uint8_t amount) {
    // The span below has a fixed length and must not reach past the data, so a head that ends
    // inside the field gives nothing.
    if (bytes.size() < offset + kBrandingFieldSize)
        return std::nullopt;
    return decodeBrandingField(std::span<const std::uint8_t, kBrandingFieldSize>(
                                   bytes.data() + offset, kBrandingFieldSize),
                               amount);
}

// The trim sees the whole field with its padding NULs, so blanks right before the first NUL are
// not at the end when it runs.
std::string trimThenCut(std::string_view text) {
    return textBeforeNul(trimSpaces(text));
}

std::string errorText(int error) {
    return std::strerror(error);
}

constexpr const char* kNotRegular = "Not a regular file";

} // namespace

// Malformed input never fails; it yields U+FFFD and decoding goes on. For E2 82 AC the lead gives
// 2, the next byte 0x82 and the last 0x20AC.
std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        // Valid ranges of the first continuation byte exclude overlong forms,
        // encoded surrogates and code points above U+10FFFF.
        std::size_t length = 0;
        char32_t codePoint = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            // A stray continuation byte or a lead that can't start a valid sequence is replaced by
            // itself, one U+FFFD per byte.
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t taken = 1;
        for (; taken < length && i + taken < text.size(); ++taken) {
            const auto next = static_cast<unsigned char>(text[i + taken]);
            if (next < low || next > high)
                break;
            codePoint = (codePoint << 6) | (next & 0x3F);
            // The narrowed range holds for the first continuation byte alone; later ones may be
            // anything from 0x80 to 0xBF.
            low = 0x80;
            high = 0xBF;
        }
        if (taken < length) {
            // The valid start of a sequence counts as one bad character; the
            // byte that broke it starts the next one.
            out += kReplacement;
            // In E2 82 41 taken is 2: the first two bytes become one U+FFFD and 0x41 is read next
            // as "A".
            i += taken;
            continue;
        }
        appendUtf16(out, codePoint);
        i += length;
    }
    return out;
}

// NUL units pass through as NUL bytes, so a decoded field keeps its padding until a caller cuts
// it.
std::string utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i passes over
            // the low half.
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

// Text beyond the field is cut without notice. Whether a character fits is tested at its place in
// the output, which can lag behind the source once a pair has shrunk to one '?'.
BrandingField encodeBrandingField(std::string_view text, std::uint8_t amount) {
    const std::u16string source = utf8ToUtf16(text);
    // Units 0 to 255 are the text; unit 256 only lends its low byte to byte 512.
    std::array<char16_t, kBrandingFieldUnits + 1> units{};
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < source.size() && count < units.size()) {
        const char16_t unit = source[i];
        const bool pair =
            isHighSurrogate(unit) && i + 1 < source.size() && isLowSurrogate(source[i + 1]);
        // At index 256 only a low byte is stored, so half of a pair may stand there; decoding does
        // not turn that byte into text.
        if (!pair || count == kBrandingFieldUnits) {
            units[count] = fits(count, unit, amount) ? unit : u'?';
            ++count;
            ++i;
            continue;
        }
        if (count + 1 == kBrandingFieldUnits)
            break; // half a pair would end the text
        if (fits(count, unit, amount) && fits(count + 1, source[i + 1], amount)) {
            units[count++] = unit;
            units[count++] = source[i + 1];
        } else {
            // One '?' stands for the whole pair, hence the step of 2 in the source against one
            // unit in the output.
            units[count++] = u'?';
        }
        i += 2;
    }

    BrandingField field{};
    for (std::size_t k = 0; k < units.size(); ++k) {
        field[2 * k] = static_cast<std::uint8_t>(units[k] & 0xFF);
        if (2 * k + 1 < field.size())
            field[2 * k + 1] = static_cast<std::uint8_t>(units[k] >> 8);
    }
    // No sum wraps, as each unit was tested with fits or replaced by '?'. Unused units are zero,
    // so their bytes after the first are stored as the amount itself.
    for (std::size_t p = 1; p < field.size(); ++p)
        field[p] = static_cast<std::uint8_t>(field[p] + amount);
    return field;
}

std::optional<std::string>
decodeBrandingField(std::span<const std::uint8_t, kBrandingFieldSize> bytes, std::uint8_t amount) {
    std::array<std::uint8_t, kBrandingFieldSize> plain{};
    plain[0] = bytes[0];
    for (std::size_t p = 1; p < bytes.size(); ++p) {
        // Encoding never yields a byte below the amount, so one here means the field was not
        // written this way. Byte 512 is checked too, though the 256 units below do not use it.
        if (bytes[p] < amount)
            return std::nullopt;
        plain[p] = static_cast<std::uint8_t>(bytes[p] - amount);
    }
    std::u16string units(kBrandingFieldUnits, u'\0');
    for (std::size_t k = 0; k < units.size(); ++k)
        units[k] = static_cast<char16_t>(plain[2 * k] | (plain[2 * k + 1] << 8));
    return utf16ToUtf8(units);
}

BrandingReadResult parseBrandingAtStartup(std::span<const std::uint8_t> head) {
    const std::vector<std::uint8_t> bytes(head.begin(), head.end());
    if (bytes.size() < kBrandingFileSize)
        return {BrandingStatus::Invalid, {}};
    // The number is stored low byte first. The top byte is widened to unsigned before its shift,
    // which could otherwise run into the sign bit of an int.
    const std::uint32_t magic = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                (static_cast<std::uint32_t>(bytes[3]) << 24);
    if (magic != kBrandingMagic)
        return {BrandingStatus::Invalid, {}};
    const auto company = decodeAt(bytes, kCompanyOffset, kCompanyFieldAmount);
    const auto web = decodeAt(bytes, kWebOffset, kWebFieldAmount);
    // One undecodable field rejects both texts.
    if (!company || !web)
        return {BrandingStatus::Invalid, {}};
    BrandingReadResult result{BrandingStatus::Ok, {}};
    result.texts.CompanyName = trimThenCut(*company);
    result.texts.WebAddress = trimThenCut(*web);
    return result;
}

// No magic number is checked here, and a field that is cut off or undecodable becomes empty
// without affecting the other. The texts keep their NUL padding.
Branding parseBrandingForAbout(std::span<const std::uint8_t> head) {
    const std::vector<std::uint8_t> bytes(head.begin(), head.end());
    Branding texts;
    texts.CompanyName = decodeAt(bytes, kCompanyOffset, kCompanyFieldAmount).value_or("");
    texts.WebAddress = decodeAt(bytes, kWebOffset, kWebFieldAmount).value_or("");
    return texts;
}

BrandingReadResult readBrandingAtStartup(const std::filesystem::path& file) {
    bool missing = false;
    const auto bytes = readHead(file, &missing);
    if (missing)
        return {BrandingStatus::Missing, {}};
    // A file that exists but cannot be opened or read counts as Invalid, not as Missing.
    if (!bytes)
        return {BrandingStatus::Invalid, {}};
    return parseBrandingAtStartup(*bytes);
}

Branding readBrandingForAbout(const std::filesystem::path& file) {
    const auto bytes = readHead(file);
    if (!bytes)
        return {};
    return parseBrandingForAbout(*bytes);
}

std::string textBeforeNul(std::string_view text) {
    // Without a NUL find returns npos, and substr then takes the whole text.
    return std::string(text.substr(0, text.find('\0')));
}

std::string writeBrandingFile(const std::filesystem::path& file, std::string_view companyName,
                              std::string_view webAddress) {
    std::array<std::uint8_t, kBrandingFileSize> bytes{};
    for (std::size_t b = 0; b < 4; ++b)
        bytes[b] = static_cast<std::uint8_t>(kBrandingMagic >> (8 * b));
    const BrandingField company = encodeBrandingField(companyName, kCompanyFieldAmount);
    const BrandingField web = encodeBrandingField(webAddress, kWebFieldAmount);
    std::copy(company.begin(), company.end(), bytes.begin() + kCompanyOffset);
    std::copy(web.begin(), web.end(), bytes.begin() + kWebOffset);

    // No O_TRUNC: whatever follows the first 1030 bytes stays in place.
    // O_NONBLOCK keeps a FIFO in the file's place from stalling the open.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        // errno is saved first because stat may change it. The stat tells whether something other
        // than a regular file stands at the path, which is then reported instead of the system's
        // reason.
        const int error = errno;
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            return kNotRegular;
        return errorText(error);
    }
    struct stat info {};
    // Some devices and pipes do open for writing, so the type is checked on the open descriptor
    // before the first byte goes out.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return kNotRegular;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + written, bytes.size() - written,
                                   static_cast<off_t>(written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno and would keep the loop going forever, so it is
            // reported as an I/O error. The code is saved before close can change it.
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            return errorText(error);
        }
        written += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on close, so its result counts as well.
    if (::close(fd) != 0)
        return errorText(errno);
    return {};
}

} // namespace zrm
