#pragma once

#include "meter/packet.h"

#include <array>
#include <cstdint>

namespace zrm {

// What the meter's display shows, the input of the packet encoder.
struct DisplayImage {
    // Digit codes, left to right: 0 to 9, kDigitL, or kNoDigit / kDigitBlank for
    // a dark digit.
    std::array<std::uint8_t, 4> digits{};
    std::uint8_t decimalPos = kNoPoint; // as DecimalPos
    // Annunciators as LcdFlags bits; LcdBit::Minus lights the minus sign.
    std::int32_t flags = 0;
};

// The 14 bytes the meter sends for this display, with the meter's sequence
// numbers 1 to 14 in the high nibbles.
Packet encodePacket(const DisplayImage& image);

// The display of a value with the meter's four digits (blank, 0, L, blank when
// it does not fit), its point and its minus sign, plus the given annunciators.
// The sign follows the value alone: a Minus bit among the flags is dropped.
DisplayImage displayForValue(double value, std::int32_t flags);

} // namespace zrm
