#include "meter/packet.h"

#include "base/numbertext.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>

namespace zrm {

namespace {

constexpr bool bitSet(const Packet& packet, std::size_t byte, int bit) {
    return (packet[byte] & (1u << bit)) != 0;
}

constexpr std::int32_t lowNibble(const Packet& packet, std::size_t byte) {
    return packet[byte] & 0x0F;
}

constexpr int countSet(std::initializer_list<bool> bits) {
    int n = 0;
    for (bool b : bits)
        n += b ? 1 : 0;
    return n;
}

} // namespace

std::uint8_t DecodeDigit(std::uint8_t first, std::uint8_t second) {
    switch ((first & 0x07) * 16 + (second & 0x0F)) {
    case 0x05:
        return 1;
    case 0x15:
        return 7;
    case 0x1F:
        return 3;
    case 0x27:
        return 4;
    case 0x3E:
        return 5;
    case 0x3F:
        return 9;
    case 0x5B:
        return 2;
    case 0x68:
        return kDigitL;
    case 0x7D:
        return 0;
    case 0x7E:
        return 6;
    case 0x7F:
        return 8;
    default:
        return kNoDigit;
    }
}

PacketFault validatePacket(const Packet& packet) {
    // Hertz, low battery and hold may stand beside any unit; the triangle
    // (relative mode) may not.
    const int units = countSet({bitSet(packet, 12, 3), bitSet(packet, 12, 2), bitSet(packet, 11, 3),
                                bitSet(packet, 11, 2), bitSet(packet, 11, 1)});
    if (units > 1)
        return PacketFault::UnitClash;
    const int prefixes = countSet({bitSet(packet, 9, 3), bitSet(packet, 9, 2), bitSet(packet, 9, 1),
                                   bitSet(packet, 10, 3), bitSet(packet, 10, 1)});
    if (prefixes > 1)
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
    const std::string head = plainNumber(magnitude).substr(0, 5);
    const std::size_t dot = head.find('.');
    const std::size_t p = dot == std::string::npos ? 0 : dot + 1;
    std::uint8_t pos = kNoPoint;
    if (p == 1 || p == 2)
        pos = 2;
    else if (p == 3)
        pos = 1;
    else if (p == 4)
        pos = 0;
    if (value == 0.0)
        pos = 2;
    const auto scaledWhole = [magnitude](std::uint8_t point) {
        const double t = point == kNoPoint ? magnitude : magnitude * std::pow(10.0, point + 1);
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
