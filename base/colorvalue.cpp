/*
 * Converts colours between their settings text and a 32-bit value. Reading takes hexadecimal,
 * decimal and negative decimal text, but only if the number fills the whole trimmed text; writing
 * uses the hexadecimal form alone.
 */
#include "base/colorvalue.h"

#include <charconv>

namespace zrm {

std::optional<ColorValue> parseColorText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);

    int base = 10;
    if (text.size() > 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (base == 10 && text.front() == '-') {
        // A 32-bit signed number, as system colours read in decimal.
        std::int32_t signedValue = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), signedValue);
        if (result.ec != std::errc{} || result.ptr != text.data() + text.size())
            return std::nullopt;
        // The conversion keeps the 32 bits: "-2147483633" becomes 0x8000000F, system colour 15.
        return static_cast<ColorValue>(signedValue);
    }
    ColorValue value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first foreign character, so "12x" leaves ptr short of the end and is
    // rejected.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string colorText(ColorValue value) {
    // Eight digits hold 0xFFFFFFFF, the largest value, so to_chars cannot run out of room.
    char digits[8];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
    std::string text = "&H";
    for (const char* p = digits; p != result.ptr; ++p)
        text += static_cast<char>(*p >= 'a' ? *p - 'a' + 'A' : *p);
    return text;
}

} // namespace zrm
