#pragma once

#include "base/colorvalue.h"

#include <QColor>
#include <QPalette>

namespace zrm {

// The colour a stored value names: 0x00BBGGRR directly, a system colour
// 0x800000nn through the palette role of the current style.
QColor toQColor(ColorValue value, const QPalette& palette);

// The stored value of a plain colour (0x00BBGGRR).
ColorValue fromQColor(const QColor& color);

// The palette role behind a system colour number.
QPalette::ColorRole systemColorRole(std::uint8_t index);

} // namespace zrm
