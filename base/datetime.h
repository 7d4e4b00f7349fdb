#pragma once

#include <chrono>
#include <ctime>

namespace zrm {

// A wall-clock time of the local time zone, to the second: what the meter's
// samples are stamped with and what the log files and lists show.
using DateTime = std::chrono::local_seconds;

// The local time now, truncated to the second.
DateTime localNow();

// An instant of the system clock to the millisecond.
using Instant = std::chrono::sys_time<std::chrono::milliseconds>;

// One reading of the wall clock for a sample: the instant, which the streamed
// rows and the published messages carry, and the same moment as the local
// wall clock to the second, which the log files and the list show. Both come
// from one reading, so every output of a sample carries one time.
struct SampleTime {
    Instant instant{};
    DateTime local{};
};

// The wall clock now, to the millisecond, with its local time.
SampleTime sampleTimeNow();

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
