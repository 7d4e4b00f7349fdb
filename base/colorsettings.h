#pragma once

#include "base/colorvalue.h"
#include "base/settingskeys.h"

#include <array>
#include <cstddef>
#include <string>

namespace zrm {

class IniFile;

// The nineteen colours of the views, in the order of kColourKeys.
enum class ColorSlot : std::size_t {
    Back,
    DigitalFore,
    DigitalBack,
    AnalogFore,
    AnalogBack,
    Button,
    TimeFore,
    TimeBack,
    GraphBack,
    GraphFore,
    GridBack,
    GridBackOutside,
    GridBackFixed,
    GridBackSelected,
    GridFore,
    GridForeFixed,
    GridForeSelected,
    GridLines,
    GridLinesFixed,
};

struct ColorSettings {
    std::array<ColorValue, kColourKeys.size()> values{};
    // The TimeBColor text as stored (20 characters at most), kept for the
    // interval and time boxes whenever they are enabled.
    std::string timeBackText;

    ColorValue operator[](ColorSlot slot) const { return values[static_cast<std::size_t>(slot)]; }
};

// Reads the colour keys in their order. A value that is not a colour number
// falls back to the key's default, so a hand-edited file cannot leave a view
// without colours.
ColorSettings readColorSettings(const IniFile& ini);

} // namespace zrm
