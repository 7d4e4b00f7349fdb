#include "files/branding.h"

#include "fuzz/fuzzcheck.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The branding file ZRM.inf as any bytes: the start-up and About box reads,
// the field decoder, and texts written into a file read back as written
// (where every character can be stored) or with "?" in their place.

using namespace zrm;

namespace {

bool isValidUtf8(std::string_view text) {
    return utf16ToUtf8(utf8ToUtf16(text)) == text;
}

void checkReads(std::span<const std::uint8_t> bytes) {
    const BrandingReadResult startup = parseBrandingAtStartup(bytes);
    if (startup.status == BrandingStatus::Ok) {
        FUZZ_CHECK(bytes.size() >= kBrandingFileSize);
        for (const std::string* text : {&startup.texts.CompanyName, &startup.texts.WebAddress}) {
            FUZZ_CHECK(text->find('\0') == std::string::npos);
            FUZZ_CHECK(isValidUtf8(*text));
            FUZZ_CHECK(utf8ToUtf16(*text).size() <= kBrandingFieldUnits);
        }
    } else {
        FUZZ_CHECK(startup.status == BrandingStatus::Invalid);
    }
    const Branding about = parseBrandingForAbout(bytes);
    for (const std::string* text : {&about.CompanyName, &about.WebAddress}) {
        FUZZ_CHECK(isValidUtf8(*text));
        FUZZ_CHECK(text->empty() || utf8ToUtf16(*text).size() == kBrandingFieldUnits);
    }
}

void checkField(std::span<const std::uint8_t, kBrandingFieldSize> field, std::uint8_t amount) {
    const auto text = decodeBrandingField(field, amount);
    if (!text)
        return;
    FUZZ_CHECK(utf8ToUtf16(*text).size() == kBrandingFieldUnits);
    // What was decoded encodes back to the same 512 bytes, except where the
    // decoder had to replace an unpaired surrogate or the text held a unit that
    // cannot be stored; byte 512 is unit 257's low byte, which the decoder drops.
    const BrandingField again = encodeBrandingField(*text, amount);
    const std::u16string units = utf8ToUtf16(*text);
    bool plain = true;
    for (char16_t unit : units)
        plain = plain && (unit < 0xD800 || unit > 0xDFFF) && unit != 0xFFFD;
    if (plain) {
        for (std::size_t p = 0; p + 1 < kBrandingFieldSize; ++p)
            FUZZ_CHECK(again[p] == field[p]);
    }
}

// The writer goes to a file in memory, opened by name through /proc.
std::string memoryFilePath(int& fd) {
    static int held = -1;
    if (held < 0) {
        held = memfd_create("zrm-branding-fuzz", MFD_CLOEXEC);
        FUZZ_CHECK(held >= 0);
    }
    fd = held;
    return "/proc/self/fd/" + std::to_string(held);
}

void checkWriteThenRead(std::string_view company, std::string_view web) {
    int fd = -1;
    const std::string path = memoryFilePath(fd);
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(writeBrandingFile(path, company, web).empty());
    const BrandingReadResult read = readBrandingAtStartup(path);
    FUZZ_CHECK(read.status == BrandingStatus::Ok);

    // A text of printable ASCII without blanks at its ends, short enough to
    // fit, reads back unchanged.
    auto storable = [](std::string_view text) {
        if (text.empty() || text.size() > kBrandingFieldUnits || text.front() == ' ' ||
            text.back() == ' ')
            return false;
        for (const char c : text)
            if (c < 0x21 || c > 0x7E)
                return false;
        return true;
    };
    if (storable(company))
        FUZZ_CHECK(read.texts.CompanyName == company);
    if (storable(web))
        FUZZ_CHECK(read.texts.WebAddress == web);
    FUZZ_CHECK(utf8ToUtf16(read.texts.CompanyName).size() <= kBrandingFieldUnits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    checkReads(bytes);

    if (size >= kBrandingFieldSize + 1) {
        const std::span<const std::uint8_t, kBrandingFieldSize> field(data + 1, kBrandingFieldSize);
        checkField(field, kCompanyFieldAmount);
        checkField(field, kWebFieldAmount);
        checkField(field, data[0]);
    }

    // Any bytes as the two texts, split at the first NUL.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto split = text.find('\0');
    if (split != std::string_view::npos)
        checkWriteThenRead(text.substr(0, split), text.substr(split + 1));
    else
        checkWriteThenRead(text, {});
    return 0;
}
