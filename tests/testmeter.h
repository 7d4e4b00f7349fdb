#pragma once

#include "base/startup.h"
#include "meter/meterstate.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zrm::test {

// Loads a meter's context from programFolder and gives the meter its initial
// reading, as the program does for its first meter at start-up.
inline void initialise(MeterState& meter, const std::string& programFolder) {
    initialiseContext(meter.context, programFolder);
    initialiseMeter(meter);
}

// Gives the meter a buffer length of bufferSize and all four sample buffers
// that length at once (index 0 unused), as a recording that filled them has.
inline void fillSampleBuffers(MeterState& meter, std::int32_t bufferSize) {
    meter.context.settings.BufferSize = bufferSize;
    const auto length = static_cast<std::size_t>(bufferSize) + 1;
    meter.samples.SampleValues.assign(length, 0.0);
    meter.samples.SampleTimes.assign(length, DateTime{});
    meter.samples.SampleAC.assign(length, 0);
    meter.samples.SampleUnits.assign(length, FixedText<5>{});
}

} // namespace zrm::test
