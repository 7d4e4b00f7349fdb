/*
 * Turns a value into packet bytes in two stages: displayForValue works out digits, point and sign
 * as a display image, and encodePacket lays that image out. Data stays in the low nibble of each
 * byte: the digit patterns in bytes 1 to 8, the annunciators in byte 0 and bytes 9 to 12. Nothing
 * is kept between calls, so equal images give equal packets.
 */
#include "sim/encoder.h"

#include "meter/lcdpacketprotocol.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace zrm {

namespace {

// Codes without a pattern of their own, blank and no digit among them, stay
// dark.
constexpr std::uint8_t segmentPattern(std::uint8_t code) {
    return code < kSegmentPatterns.size() ? kSegmentPatterns[code] : 0x00;
}

constexpr std::uint8_t nibble(std::int32_t flags, int firstBit) {
    return static_cast<std::uint8_t>((flags >> firstBit) & 0x0F);
}

} // namespace

Packet encodePacket(const DisplayImage& image) {
    Packet p{};
    p[0] = nibble(image.flags, LcdBit::Rs232);
    for (std::size_t i = 0; i < 4; ++i) {
        // Byte pairs 1-2, 3-4, 5-6 and 7-8 take one digit each, high half of the pattern first.
        const std::uint8_t pattern = segmentPattern(image.digits[i]);
        p[1 + 2 * i] = pattern >> 4;
        p[2 + 2 * i] = pattern & 0x0F;
    }
    if (hasFlag(image.flags, LcdBit::Minus))
        p[1] |= 0x08;
    // The point after digit 1 rides in digit 2's first byte, and so on.
    switch (image.decimalPos) {
    case 2:
        p[3] |= 0x08;
        break;
    case 1:
        p[5] |= 0x08;
        break;
    case 0:
        p[7] |= 0x08;
        break;
    default:
        break;
    }
    p[9] = nibble(image.flags, LcdBit::Diode);
    p[10] = nibble(image.flags, LcdBit::Beeper);
    p[11] = nibble(image.flags, LcdBit::Hold);
    p[12] = nibble(image.flags, LcdBit::LowBattery);
    // Must stay last and relies on clear high nibbles: byte 0 gains 0x10, byte 13 is just 0xE0.
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] |= static_cast<std::uint8_t>((i + 1) << 4);
    return p;
}

DisplayImage displayForValue(double value, std::int32_t flags) {
    MeterReading shown;
    shown.digitCount = 4;
    setDisplayFromValue(shown, value);
    DisplayImage image;
    std::copy_n(shown.digits.begin(), image.digits.size(), image.digits.begin());
    image.decimalPos = decimalPosOf(shown);
    image.flags = flags & ~lcdFlag(LcdBit::Minus);
    if (value < 0)
        image.flags |= lcdFlag(LcdBit::Minus);
    return image;
}

} // namespace zrm
