#include "meter/acquire.h"

#include "meter/thermocouple.h"
#include "meter/units.h"

#include <algorithm>

namespace zrm {

PacketOutcome AcquireReading(MeterState& state, const Packet& packet) {
    CurrentReading& r = state.reading;
    const double previousValue = r.Reading;
    const std::string previousUnit = r.ReadingUnit;

    if (!acceptPacket(r, packet))
        return {};

    const bool overload =
        std::any_of(r.Digits.begin(), r.Digits.end(), [](std::uint8_t d) { return d >= kDigitL; });
    if (!overload) {
        // Decided from this packet's own annunciators, so the first packet after
        // the meter's switch is turned to or from temperature is handled right.
        if (isTemperatureReading(r.LcdFlags))
            ApplyTemperatureUnit(state.context.settings, state.context.tables, r);
        ApplyFrequencyAdapter(state.context.settings, r);
    }

    PacketOutcome outcome;
    outcome.accepted = true;
    outcome.fullScaleChanged = DeriveUnit(state.context.settings, r);

    if ((r.Reading * previousValue <= 0 && r.Reading != previousValue) ||
        r.ReadingUnit != previousUnit)
        state.run.ScaleChanged = true;
    r.LastValue = ValueInLimitUnit(r);
    r.NeedlePercent = needlePercent(r.Reading, r.AnalogFullScale);
    return outcome;
}

} // namespace zrm
