#pragma once

#include "base/fixedtext.h"

#include <array>
#include <cstdint>
#include <string>

namespace zrm {

// What the program has once, whatever number of meters it serves: the
// settings file's values, the branding texts and the tables. main() creates
// the only instance and hands it by reference to the sessions and windows.

// Settings and paths, loaded at start-up and changed by the options dialog.
struct Settings {
    std::string IniSection;
    std::string IniPath;
    std::string ProgramFolder;
    FixedText<20> BaudText;

    // Index of the limit unit chosen per quantity (voltage, current,
    // capacitance, resistance, frequency, temperature).
    std::int16_t UnitSelV = 0, UnitSelA = 0, UnitSelF = 0, UnitSelO = 0, UnitSelHz = 0,
                 UnitSelC = 0;

    // Range limits, whole numbers in the limit unit of the quantity; P is the
    // duty cycle in per cent, C the temperature.
    std::int16_t LimitLowV = 0, LimitLowA = 0, LimitLowF = 0, LimitLowO = 0, LimitLowHz = 0,
                 LimitLowP = 0, LimitLowC = 0;
    std::int16_t LimitHighV = 0, LimitHighA = 0, LimitHighF = 0, LimitHighO = 0, LimitHighHz = 0,
                 LimitHighP = 0, LimitHighC = 0;

    // "mV"/"V", "mA"/"A", "nF"/"uF", "ohm"/"kohm"/"Mohm", "Hz"/"kHz"/"MHz",
    // "C"/"F"; empty when the stored index is out of range.
    std::string LimitUnitV, LimitUnitA, LimitUnitF, LimitUnitO, LimitUnitHz, LimitUnitC;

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

struct ThermocoupleEntry {
    std::int16_t temperature = 0; // degrees Celsius
    double voltage = 0.0;         // millivolts
};

struct Tables {
    // K-type reference from -270 °C to 1370 °C in steps of 10 °C; entry 0 is -270 °C.
    std::array<ThermocoupleEntry, 165> KTypeTable{};
};

struct AppContext {
    Settings settings;
    Branding branding;
    Tables tables;
};

} // namespace zrm
