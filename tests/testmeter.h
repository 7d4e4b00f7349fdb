#pragma once

#include "base/startup.h"
#include "meter/meterstate.h"

#include <string>

namespace zrm::test {

// Loads a meter's context from programFolder and gives the meter its initial
// reading, as the program does for its first meter at start-up.
inline void initialise(MeterState& meter, const std::string& programFolder) {
    initialiseContext(meter.context, programFolder);
    initialiseMeter(meter);
}

} // namespace zrm::test
