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

// A time on a clock that only moves forward at a steady rate, to the second:
// what the sample schedule and the run-time limit measure with, so that a
// change to or from summer time or a step of the system clock neither stops
// the samples nor takes one at every packet.
using MonotonicTime = std::chrono::time_point<std::chrono::steady_clock, std::chrono::seconds>;

// The monotonic time now, truncated to the second.
MonotonicTime monotonicNow();

} // namespace zrm
