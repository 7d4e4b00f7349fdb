#pragma once

#include "base/meterstate.h"
#include "meter/packet.h"

namespace zrm {

// What one packet did to the current reading, for the views to follow.
struct PacketOutcome {
    bool accepted = false;         // false: implausible packet; discard the buffered input
    bool fullScaleChanged = false; // the analog meter must redraw its scale
    // Every accepted packet redraws the graph frame; ScaleChanged in the state
    // record tells the run whether the analog meter and the graph need a refresh.
};

// One packet pass: decode, then (unless the display shows an overload) the
// temperature step for a temperature reading and the frequency adapter step,
// the unit derivation, ScaleChanged, LastValue and NeedlePercent.
PacketOutcome AcquireReading(MeterState& state, const Packet& packet);

} // namespace zrm
