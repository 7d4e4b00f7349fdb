#pragma once

#include <array>
#include <cstdint>

namespace zrm {

struct ThermocoupleEntry {
    std::int16_t temperature = 0; // degrees Celsius
    double voltage = 0.0;         // millivolts
};

using KTypeTableEntries = std::array<ThermocoupleEntry, 165>;

// K-type reference from -270 °C to 1370 °C in steps of 10 °C; entry 0 is
// -270 °C. A constant: every meter of the program reads the same table.
extern const KTypeTableEntries KTypeTable;

} // namespace zrm
