#pragma once

#include <cstdint>

namespace zrm {

enum class Parity { None, Even, Odd, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

// The character format of a serial line.
struct LineSettings {
    std::int32_t baud = 2400;
    int dataBits = 8; // 5 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;

    bool operator==(const LineSettings&) const = default;
};

} // namespace zrm
