#include "meter/packet.h"

#include <cstddef>

namespace zrm {

namespace {

constexpr bool bitSet(const Packet& packet, std::size_t byte, int bit) {
    return (packet[byte] & (1u << bit)) != 0;
}

constexpr std::int32_t lowNibble(const Packet& packet, std::size_t byte) {
    return packet[byte] & 0x0F;
}

// Digit codes of the 128 segment patterns; every pattern not in the meter's
// set, a dark digit included, is no digit.
constexpr std::array<std::uint8_t, 128> kDigitOfPattern = [] {
    std::array<std::uint8_t, 128> table{};
    table.fill(kNoDigit);
    for (std::size_t digit = 0; digit < kSegmentPatterns.size(); ++digit)
        table[kSegmentPatterns[digit]] = static_cast<std::uint8_t>(digit);
    return table;
}();

// At most one bit set.
constexpr bool atMostOne(unsigned bits) {
    return (bits & (bits - 1)) == 0;
}

} // namespace

std::uint8_t DecodeDigit(std::uint8_t first, std::uint8_t second) {
    return kDigitOfPattern[static_cast<std::size_t>((first & 0x07) << 4 | (second & 0x0F))];
}

PacketFault validatePacket(const Packet& packet) {
    // Hertz, low battery and hold may stand beside any unit; the triangle
    // (relative mode) may not. A and V are bits 3 and 2 of byte 12; F, ohm and
    // the triangle bits 3 to 1 of byte 11.
    const unsigned units = (packet[12] >> 2 & 0x3u) | (packet[11] >> 1 & 0x7u) << 2;
    if (!atMostOne(units))
        return PacketFault::UnitClash;
    // µ, n and k are bits 3 to 1 of byte 9; m and M bits 3 and 1 of byte 10.
    const unsigned prefixes =
        (packet[9] >> 1 & 0x7u) | (packet[10] >> 3 & 0x1u) << 3 | (packet[10] >> 1 & 0x1u) << 4;
    if (!atMostOne(prefixes))
        return PacketFault::PrefixClash;
    if (bitSet(packet, 0, 3) && bitSet(packet, 0, 2))
        return PacketFault::AcAndDc;
    return PacketFault::None;
}

DecodedPacket decodePacket(const Packet& packet) {
    DecodedPacket out;
    out.LcdFlags = lowNibble(packet, 12) | lowNibble(packet, 11) << 4 | lowNibble(packet, 10) << 8 |
                   lowNibble(packet, 9) << 12 | lowNibble(packet, 0) << 16;
    const bool minus = bitSet(packet, 1, 3);
    if (minus)
        out.LcdFlags |= lcdFlag(LcdBit::Minus);

    // Checked right to left so that the leftmost lit point wins.
    out.DecimalPos = kNoPoint;
    if (bitSet(packet, 7, 3))
        out.DecimalPos = 0;
    if (bitSet(packet, 5, 3))
        out.DecimalPos = 1;
    if (bitSet(packet, 3, 3))
        out.DecimalPos = 2;

    for (std::size_t i = 0; i < 4; ++i)
        out.Digits[i] = DecodeDigit(packet[1 + 2 * i], packet[2 + 2 * i]);

    int n = 0;
    for (std::uint8_t d : out.Digits) {
        if (d >= 10) {
            // L or an unreadable digit: the meter's overload display, unsigned.
            out.Reading = kOverloadReading;
            return out;
        }
        n = n * 10 + d;
    }
    double reading = n;
    switch (out.DecimalPos) {
    case 0:
        reading = n / 10.0;
        break;
    case 1:
        reading = n / 100.0;
        break;
    case 2:
        reading = n / 1000.0;
        break;
    default:
        break;
    }
    out.Reading = minus ? -reading : reading;
    return out;
}

} // namespace zrm
