#pragma once

#include "meter/meterreading.h"

#include <array>
#include <cstdint>

namespace zrm {

// One image of the meter's display: 14 bytes in order of arrival. Only the low
// nibbles of bytes 0 to 12 carry meaning; the high nibbles and byte 13 are
// never looked at.
using Packet = std::array<std::uint8_t, 14>;

// Bits of LcdFlags, one per annunciator.
namespace LcdBit {
inline constexpr int LowBattery = 0, Hertz = 1, Volt = 2, Ampere = 3, Hold = 4, Triangle = 5,
                     Ohm = 6, Farad = 7, Beeper = 8, Mega = 9, Percent = 10, Milli = 11, Diode = 12,
                     Kilo = 13, Nano = 14, Micro = 15, Rs232 = 16, Auto = 17, Dc = 18, Ac = 19,
                     Minus = 20;
}

constexpr std::int32_t lcdFlag(int bit) {
    return std::int32_t{1} << bit;
}
constexpr bool hasFlag(std::int32_t flags, int bit) {
    return (flags & lcdFlag(bit)) != 0;
}

// Hz, V, A, ohm, F and %.
inline constexpr std::int32_t kUnitFlags = lcdFlag(LcdBit::Hertz) | lcdFlag(LcdBit::Volt) |
                                           lcdFlag(LcdBit::Ampere) | lcdFlag(LcdBit::Ohm) |
                                           lcdFlag(LcdBit::Farad) | lcdFlag(LcdBit::Percent);
// M, m, k, n and µ.
inline constexpr std::int32_t kPrefixFlags = lcdFlag(LcdBit::Mega) | lcdFlag(LcdBit::Milli) |
                                             lcdFlag(LcdBit::Kilo) | lcdFlag(LcdBit::Nano) |
                                             lcdFlag(LcdBit::Micro);

// The meter shows a bare number of degrees in its temperature function: no
// unit and no prefix annunciator is lit.
constexpr bool isTemperatureReading(std::int32_t flags) {
    return (flags & (kUnitFlags | kPrefixFlags)) == 0;
}

// The meter's seven-segment patterns of the digit codes 0 to 9 and kDigitL,
// as (e f a) << 4 | (d c g b): the decoder reads them and the encoder writes
// them. Every other pattern, a dark digit included, is no digit.
inline constexpr std::array<std::uint8_t, kDigitL + 1> kSegmentPatterns{
    0x7D, 0x05, 0x5B, 0x1F, 0x27, 0x3E, 0x7E, 0x15, 0x7F, 0x3F, 0x68};

// The digit code of the seven-segment pattern held by two packet bytes: the
// first gives segments e, f, a (bits 2..0), the second d, c, g, b (bits 3..0).
// An unknown pattern, a dark digit included, gives kNoDigit.
std::uint8_t DecodeDigit(std::uint8_t first, std::uint8_t second);

// Why a packet is implausible, by the meter's own constraints.
enum class PacketFault {
    None,
    UnitClash,   // more than one of A, V, F, ohm and the triangle
    PrefixClash, // more than one of µ, n, k, m and M
    AcAndDc,
};
PacketFault validatePacket(const Packet& packet);

// The display fields of a plausible packet.
struct DecodedPacket {
    std::int32_t LcdFlags = 0;
    std::uint8_t DecimalPos = kNoPoint;
    std::array<std::uint8_t, 4> Digits{};
    double Reading = 0.0;
};
DecodedPacket decodePacket(const Packet& packet);

} // namespace zrm
