#pragma once

#include "meter/acquire.h"
#include "meter/lcdpacketprotocol.h"
#include "meter/meterstate.h"

#include <array>
#include <cstdint>

namespace zrm::test {

// A reading as the 14-byte family's decoder makes it of a display with these
// annunciators (LcdBit flags), value, point (DecimalPos) and digits.
inline MeterReading lcdReading(std::int32_t flags, double value, std::uint8_t decimalPos = kNoPoint,
                               std::array<std::uint8_t, 4> digits = {}) {
    return readingOfPacket({flags, decimalPos, digits, value});
}

// The four digits of a 14-byte family reading.
inline std::array<std::uint8_t, 4> lcdDigits(const MeterReading& reading) {
    return {reading.digits[0], reading.digits[1], reading.digits[2], reading.digits[3]};
}

// A packet as the link hands it on: decoded by the family, then one pass of
// the reading; a rejected packet changes nothing.
inline PacketOutcome acquirePacket(MeterState& state, const Packet& packet) {
    const auto reading = decodeLcdPacket(packet);
    return reading ? AcquireReading(state, *reading) : PacketOutcome{};
}

// The packet's reading into reading.meter; false, and nothing changed, for an
// implausible packet.
inline bool acceptPacket(CurrentReading& reading, const Packet& packet) {
    const auto decoded = decodeLcdPacket(packet);
    if (decoded)
        reading.meter = *decoded;
    return decoded.has_value();
}

} // namespace zrm::test
