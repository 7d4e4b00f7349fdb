#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zrm {

// A colour as the settings file stores it: below 0x80000000 a colour
// 0x00BBGGRR, 0x800000nn the platform's system colour number nn.
using ColorValue = std::uint32_t;

inline constexpr ColorValue kSystemColorFlag = 0x80000000u;

// System colour numbers the settings use.
namespace SystemColor {
inline constexpr std::uint8_t WindowBackground = 0x05, WindowText = 0x08, Highlight = 0x0D,
                              ButtonFace = 0x0F, ButtonText = 0x12, TooltipBackground = 0x18;
}

constexpr bool isSystemColor(ColorValue value) {
    return (value & kSystemColorFlag) != 0;
}
constexpr ColorValue systemColor(std::uint8_t index) {
    return kSystemColorFlag | index;
}
constexpr ColorValue rgbColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return ColorValue{r} | ColorValue{g} << 8 | ColorValue{b} << 16;
}

// Reads "&H" with hexadecimal digits, or a decimal number, with blanks around
// it; nothing when the text holds no such number or it does not fit 32 bits.
std::optional<ColorValue> parseColorText(std::string_view text);

// "&H" and upper-case hexadecimal digits without leading zeros: "&HFF0000",
// "&H0", "&H8000000F".
std::string colorText(ColorValue value);

} // namespace zrm
