#pragma once

#include "meter/meterreading.h"
#include "meter/meterstate.h"

namespace zrm {

// What one packet did to the current reading, for the views to follow.
struct PacketOutcome {
    bool accepted = false;         // false: implausible frame; discard the buffered input
    bool fullScaleChanged = false; // the analog meter must redraw its scale
    // Every accepted packet redraws the graph frame; ScaleChanged in the state
    // record tells the run whether the analog meter and the graph need a refresh.
};

// One pass of a decoded reading: (unless the display shows an overload) the
// temperature step for a bare number of degrees and the frequency adapter
// step, then the unit derivation, ScaleChanged, LastValue and NeedlePercent.
PacketOutcome AcquireReading(MeterState& state, const MeterReading& reading);

} // namespace zrm
