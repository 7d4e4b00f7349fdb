#pragma once

#include "meter/meterreading.h"

#include <string>

namespace zrm::cli {

// The line decode prints for a reading of a family other than the 14-byte
// display images: reading= (the displayed value as decimal text, 0L for an
// overload), unit= with its prefix (mV, kohm, uF), overload= and ac= as 0 or
// 1, then flags= with the lit annunciators' names separated by commas, in
// the order auto, hold, relative, min, max, low_battery, diode, continuity,
// remote. Tab-separated, newline at the end.
std::string neutralReadingLine(const MeterReading& reading);

} // namespace zrm::cli
