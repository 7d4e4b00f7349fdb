/*
 * Converts between stored colour values and Qt colours. toQColor sends a system colour's low byte
 * through systemColorRole to the palette and unpacks other values byte by byte. fromQColor
 * produces plain colours only, so a system colour taken through both comes back fixed and no
 * longer follows the palette.
 */
#include "views/qtcolor.h"

namespace zrm {

QPalette::ColorRole systemColorRole(std::uint8_t index) {
    switch (index) {
    case SystemColor::WindowBackground:
        return QPalette::Base;
    case SystemColor::WindowText:
        return QPalette::Text;
    case SystemColor::Highlight:
        return QPalette::Highlight;
    case SystemColor::ButtonFace:
        return QPalette::Button;
    case SystemColor::ButtonText:
        return QPalette::ButtonText;
    case SystemColor::TooltipBackground:
        return QPalette::ToolTipBase;
    case 0x0E: // highlighted text
        return QPalette::HighlightedText;
    case 0x11: // grey text
        return QPalette::PlaceholderText;
    case 0x17: // tooltip text
        return QPalette::ToolTipText;
    default:
        // Numbers without a case of their own take the window background.
        return QPalette::Window;
    }
}

QColor toQColor(ColorValue value, const QPalette& palette) {
    if (isSystemColor(value))
        return palette.color(QPalette::Active,
                             systemColorRole(static_cast<std::uint8_t>(value & 0xFF)));
    // Red is the lowest byte: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

ColorValue fromQColor(const QColor& color) {
    // Alpha is dropped; the stored form has no place for it.
    return rgbColor(static_cast<std::uint8_t>(color.red()),
                    static_cast<std::uint8_t>(color.green()),
                    static_cast<std::uint8_t>(color.blue()));
}

} // namespace zrm
