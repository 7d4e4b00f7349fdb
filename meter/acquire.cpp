#include "meter/acquire.h"

#include "meter/thermocouple.h"
#include "meter/units.h"

namespace zrm {

PacketOutcome AcquireReading(MeterState& state, const MeterReading& reading) {
    CurrentReading& r = state.reading;
    const double previousValue = r.meter.value;
    const std::string previousUnit = r.ReadingUnit;
    r.meter = reading;

    if (!r.meter.overload) {
        // Decided from this reading alone, so the first one after the meter's
        // switch is turned to or from temperature is handled right.
        if (r.meter.quantity == Quantity::Temperature && r.meter.unit.empty())
            ApplyTemperatureUnit(state.context.settings, r);
        ApplyFrequencyAdapter(state.context.settings, r);
    }

    PacketOutcome outcome;
    outcome.accepted = true;
    outcome.fullScaleChanged = DeriveUnit(state.context.settings, r);

    const double value = r.meter.value;
    if ((value * previousValue <= 0 && value != previousValue) || r.ReadingUnit != previousUnit)
        state.run.ScaleChanged = true;
    r.LastValue = ValueInLimitUnit(r);
    r.NeedlePercent = needlePercent(value, r.AnalogFullScale);
    return outcome;
}

} // namespace zrm
