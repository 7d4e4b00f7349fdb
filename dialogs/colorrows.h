#pragma once

#include "base/colorsettings.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zrm {

class IniFile;

// One row of the colour dialog: its caption and the colour it edits.
struct ColorRow {
    std::string_view caption;
    ColorSlot slot;
};

inline constexpr std::size_t kColorRowCount = 19;

// The rows by index. Rows 0 to 9 form the left column, 10 to 18 the list grid
// frame on the right.
inline constexpr std::array<ColorRow, kColorRowCount> kColorRows{{
    {"Back Frame Color:", ColorSlot::Back},
    {"Digital Meter ForeColor:", ColorSlot::DigitalFore},
    {"Digital Meter BackColor:", ColorSlot::DigitalBack},
    {"Analog Meter ForeColor:", ColorSlot::AnalogFore},
    {"Analog Meter BackColor:", ColorSlot::AnalogBack},
    {"Graph BackColor:", ColorSlot::GraphBack},
    {"Button BackColor:", ColorSlot::Button},
    {"Time Edit ForeColor:", ColorSlot::TimeFore},
    {"Time Edit BackColor:", ColorSlot::TimeBack},
    {"Graph ForeColor:", ColorSlot::GraphFore},
    {"BackColor:", ColorSlot::GridBack},
    {"BackColorBkg:", ColorSlot::GridBackOutside},
    {"BackColorFixed:", ColorSlot::GridBackFixed},
    {"BackColorSel:", ColorSlot::GridBackSelected},
    {"ForeColor:", ColorSlot::GridFore},
    {"ForeColorFixed:", ColorSlot::GridForeFixed},
    {"ForeColorSel:", ColorSlot::GridForeSelected},
    {"GridColor:", ColorSlot::GridLines},
    {"GridColorFixed:", ColorSlot::GridLinesFixed},
}};

// The left column from top to bottom in groups; a separator line stands
// between two groups.
inline constexpr std::array<std::array<int, 2>, 6> kColorLeftGroups{{
    {0, -1},
    {1, 2},
    {3, 4},
    {6, -1},
    {7, 8},
    {9, 5},
}};

// The order in which the colour keys are written, by slot.
inline constexpr std::array<ColorSlot, kColorRowCount> kColorWriteOrder{{
    ColorSlot::Back,           ColorSlot::DigitalFore,      ColorSlot::DigitalBack,
    ColorSlot::AnalogFore,     ColorSlot::AnalogBack,       ColorSlot::Button,
    ColorSlot::TimeFore,       ColorSlot::TimeBack,         ColorSlot::GraphFore,
    ColorSlot::GraphBack,      ColorSlot::GridBack,         ColorSlot::GridBackOutside,
    ColorSlot::GridBackFixed,  ColorSlot::GridBackSelected, ColorSlot::GridFore,
    ColorSlot::GridForeFixed,  ColorSlot::GridForeSelected, ColorSlot::GridLines,
    ColorSlot::GridLinesFixed,
}};

// The settings key of a slot (kColourKeys is in slot order).
constexpr std::string_view colorKey(ColorSlot slot) {
    return kColourKeys[static_cast<std::size_t>(slot)].key;
}

// The back colour the interval and time boxes show now: the stored TimeBColor
// text while they are enabled ("Continue" ticked), else the button face.
ColorValue timeBoxBackColor(const ColorSettings& colors, bool continueTicked);

// Writes the nineteen colour keys in kColorWriteOrder as colorText gives them
// ("&HFF0000", "&H0", "&H8000000F"). Stops at the first failed write and
// gives its reason; empty text when all were stored.
std::string writeColorSettings(const IniFile& ini, const ColorSettings& colors);

} // namespace zrm
