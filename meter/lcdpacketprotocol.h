#pragma once

#include "meter/meterprotocol.h"
#include "meter/packet.h"

#include <cstdint>
#include <optional>

namespace zrm {

// The meter family of 14-byte display images (packet.h): every packet is
// the whole display, so a reading is the display read back.

// The reading of a plausible packet; nothing for an implausible one.
std::optional<MeterReading> decodeLcdPacket(const Packet& packet);

// The reading a plausible packet's display fields make: every lit annunciator
// as its symbol, the prefix (the first lit of µ, n, k, m, M), the units lit
// in the order Hz, V, A, ohm, F (or "%" alone, which stands for a duty cycle
// whatever else is lit), the quantity of the last unit, a temperature when
// nothing is lit, and the four digits with their point.
MeterReading readingOfPacket(const DecodedPacket& decoded);

// The display fields of a reading in the family's own terms: its annunciator
// bits (LcdBit) and its DecimalPos (0 ddd.d, 1 dd.dd, 2 d.ddd, kNoPoint).
std::int32_t lcdFlagsOf(const MeterReading& reading);
std::uint8_t decimalPosOf(const MeterReading& reading);

} // namespace zrm
