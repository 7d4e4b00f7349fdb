/*
 * Resets a meter's run and recording flags, takes its first unit and limits from the temperature
 * settings, and leaves statistics and sample buffers alone.
 */
#include "meter/meterstate.h"

namespace zrm {

void initialiseMeter(MeterState& meter) {
    const Settings& settings = meter.context.settings;
    meter.run.OneSampleRequest = false;
    meter.samples.RecordingUnsaved = false;
    meter.samples.LogFileNumber = 0;

    CurrentReading& reading = meter.reading;
    reading.TempUnitLetter = settings.of(Quantity::Temperature).LimitUnit;
    // All three texts start equal because a bare temperature has no prefix.
    reading.ReadingUnit = reading.TempUnitLetter;
    reading.UnitText = reading.TempUnitLetter;

    reading.ActiveLimitLow = settings.of(Quantity::Temperature).LimitLow;
    reading.ActiveLimitHigh = settings.of(Quantity::Temperature).LimitHigh;

    meter.graph.GraphXZoom = 10.0;
    meter.graph.GraphYZoom = 10.0;
    reading.AnalogFullScale = 200;
    meter.graph.GraphPrevValue = 0.0;
}

} // namespace zrm
