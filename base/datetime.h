#pragma once

#include <chrono>
#include <ctime>

namespace zrm {

// A wall-clock time of the local time zone, to the second: what the meter's
// samples are stamped with and what the log files and lists show.
using DateTime = std::chrono::local_seconds;

// The local time now, truncated to the second.
DateTime localNow();

// A moment of the system clock (a file's modification time) as local time.
DateTime localTimeOf(std::time_t time);

} // namespace zrm
