#pragma once

#include "base/fixedtext.h"
#include "base/quantity.h"

#include <array>
#include <cstdint>
#include <string>

namespace zrm {

// What the program has once, whatever number of meters it serves: the
// settings file's values, the branding texts. main() creates
// the only instance and hands it by reference to the sessions and windows.

// What the settings give one quantity.
struct QuantitySettings {
    // Index of the limit unit chosen; unused for the duty cycle.
    std::int16_t UnitSel = 0;
    // Range limits, whole numbers in the limit unit: per cent for the duty
    // cycle, degrees for the temperature.
    std::int16_t LimitLow = 0, LimitHigh = 0;
    // "mV"/"V", "mA"/"A", "nF"/"uF", "ohm"/"kohm"/"Mohm", "Hz"/"kHz"/"MHz",
    // "C"/"F"; empty when the stored index is out of range, and for the duty
    // cycle.
    std::string LimitUnit;
};

// Settings and paths, loaded at start-up and changed by the options dialog.
struct Settings {
    std::string IniSection;
    std::string IniPath;
    std::string ProgramFolder;

    // The range limits of each quantity, indexed by Quantity.
    std::array<QuantitySettings, kQuantityCount> quantities{};

    QuantitySettings& of(Quantity quantity) {
        return quantities[static_cast<std::size_t>(quantity)];
    }
    const QuantitySettings& of(Quantity quantity) const {
        return quantities[static_cast<std::size_t>(quantity)];
    }

    bool TempKType = false;   // temperatures pass through the K-type table
    bool FreqAdapter = false; // frequencies are multiplied by 128

    // Records per log file and length of the sample buffers, 1 to kMaxBufferSize.
    std::int32_t BufferSize = 0;
    FixedText<20> TimeBackColorText;
};

struct Branding {
    std::string CompanyName;
    std::string WebAddress; // UTF-8
};

struct AppContext {
    Settings settings;
    Branding branding;
};

} // namespace zrm
