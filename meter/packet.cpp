#include "meter/packet.h"

#include "base/numbertext.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace zrm {

namespace {

constexpr bool bitSet(const Packet& packet, std::size_t byte, int bit) {
    return (packet[byte] & (1u << bit)) != 0;
}

constexpr std::int32_t lowNibble(const Packet& packet, std::size_t byte) {
    return packet[byte] & 0x0F;
}

constexpr double kPowersOfTen[] = {1, 10, 100, 1000};

// Whether a distance from a whole number is below half a unit in the 15th
// significant digit of a number with intDigits digits before its point (0 for
// a number below 1), so that written with 15 significant digits it is whole.
bool roundsToWhole(double distance, int intDigits) {
    static constexpr double kHalfUnit[] = {5e-16, 5e-15, 5e-14, 5e-13};
    static constexpr long double kHalfUnitExact[] = {5e-16L, 5e-15L, 5e-14L, 5e-13L};
    const auto k = static_cast<std::size_t>(intDigits);
    return distance < kHalfUnit[k] ||
           (distance == kHalfUnit[k] && static_cast<long double>(distance) < kHalfUnitExact[k]);
}

// DecimalPos for a magnitude as the display places the point of its plain
// decimal text (15 significant digits, no trailing fraction when whole): the
// point after as many meter digits as the number has before its point, none
// for a whole number or one of four or more digits. Worked out from the
// number itself, as formatting it would cost most of a packet pass.
std::uint8_t pointPosition(double magnitude) {
    if (!(magnitude < 1000))
        return kNoPoint;
    if (magnitude < 1)
        return roundsToWhole(1 - magnitude, 0) ? kNoPoint : 2;
    const int intDigits = magnitude < 10 ? 1 : magnitude < 100 ? 2 : 3;
    if (roundsToWhole(std::fabs(magnitude - std::nearbyint(magnitude)), intDigits))
        return kNoPoint;
    return static_cast<std::uint8_t>(3 - intDigits);
}

} // namespace

namespace {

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

bool acceptPacket(CurrentReading& reading, const Packet& packet) {
    reading.PacketBytes = packet;
    if (validatePacket(packet) != PacketFault::None)
        return false;
    const DecodedPacket decoded = decodePacket(packet);
    reading.LcdFlags = decoded.LcdFlags;
    reading.DecimalPos = decoded.DecimalPos;
    reading.Digits = decoded.Digits;
    reading.Reading = decoded.Reading;
    return true;
}

void SetDigitsFromValue(CurrentReading& reading, double value) {
    static constexpr std::array<std::uint8_t, 4> kOverloadDigits{kDigitBlank, 0, kDigitL,
                                                                 kDigitBlank};
    // Not a number has no display; showing it as overload keeps every later
    // step on its overload path instead of doing arithmetic on NaN.
    if (std::isnan(value)) {
        reading.DecimalPos = kNoPoint;
        reading.Digits = kOverloadDigits;
        return;
    }

    const double magnitude = std::fabs(value);
    std::uint8_t pos = pointPosition(magnitude);
    if (value == 0.0)
        pos = 2;
    const auto scaledWhole = [magnitude](std::uint8_t point) {
        const double t = point == kNoPoint ? magnitude : magnitude * kPowersOfTen[point + 1];
        return roundHalfEven(t, 0);
    };
    double whole = scaledWhole(pos);
    // Rounding can carry into a fifth digit (9.9996 at three decimals is 10000
    // thousandths). The value still fits with one decimal fewer, so the point
    // moves right rather than the display showing an overload.
    while (!(whole < 10000.0) && pos != kNoPoint) {
        pos = pos == 0 ? kNoPoint : static_cast<std::uint8_t>(pos - 1);
        whole = scaledWhole(pos);
    }
    reading.DecimalPos = pos;
    // A first digit of ten or more cannot be shown; this also keeps infinity and
    // huge values away from the integer conversion below.
    if (!(whole < 10000.0)) {
        reading.Digits = kOverloadDigits;
        return;
    }
    const int n = static_cast<int>(whole);
    reading.Digits = {static_cast<std::uint8_t>(n / 1000),
                      static_cast<std::uint8_t>(n % 1000 / 100),
                      static_cast<std::uint8_t>(n % 100 / 10), static_cast<std::uint8_t>(n % 10)};
}

} // namespace zrm
