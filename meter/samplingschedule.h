#pragma once

#include "base/datetime.h"

#include <cstdint>
#include <string_view>

namespace zrm {

// True when a sample is due at `now`. With an interval of 0 or less every
// pass is a sample and `next` stays; otherwise `next` advances by one interval
// from its own previous value, so the schedule keeps a fixed rate and catches
// up after a stall, one sample per pass.
bool SampleDue(MonotonicTime& next, std::int16_t interval, MonotonicTime now);

// The next time that makes the pass at `now` take a sample, with the
// schedule running on from it: the start of a recording, and the first
// packet after a reconnect, which must not catch up the time the meter was
// away.
MonotonicTime scheduleFrom(MonotonicTime now, std::int16_t interval);

// The whole number at the start of a seconds box ("12" → 12, "" → 0), held
// within the 16-bit range of SampleInterval.
std::int16_t wholeSecondsFromText(std::string_view text);

// The run time a Time box gives: the whole number at its start ("" → 0).
std::int64_t runTimeFromText(std::string_view text);

// Whether a run with "Continue" ticked and `runTime` seconds of run time has
// reached its end: the whole seconds since the start are at least the run time
// plus one. A run time of 0 or less means no limit.
bool runTimeReached(std::int64_t runTime, MonotonicTime start, MonotonicTime now);

} // namespace zrm
