#pragma once

#include "base/datetime.h"

#include <cstdint>
#include <optional>

namespace zrm {

// The instants of the wall-clock times of a recording in the zone the TZ
// environment names. A log file stores no zone offset: a time in the hour
// repeated when the clocks go back has two instants, and a time the clocks
// skipped in spring has none.

// An instant in seconds since the epoch, with the offset of the wall clock
// shown for it (seconds east of UTC).
struct ZonedTime {
    std::int64_t utc = 0;
    std::int64_t offset = 0;
    bool operator==(const ZonedTime&) const = default;
};

// The wall-clock times of the records after the one being resolved, in
// order, read only as far as needed.
class LaterTimes {
  public:
    virtual ~LaterTimes() = default;
    // Nothing after the last record.
    virtual std::optional<DateTime> next() = 0;
};

// Resolves the wall-clock times of one recording in order:
// - a time of the repeated hour takes the offset that puts it nearest to,
//   and not after, the next record that is not in that hour; where none
//   follows, the earlier offset. Once the clock has gone back within the
//   hour, the rest of the hour is its second pass;
// - a time the clocks skipped is taken as the moment they changed, so that
//   the times stay in order around it.
class LocalTimes {
  public:
    LocalTimes(); // rereads the time zone (TZ)

    // later may be null: a live recording cannot look ahead.
    ZonedTime resolve(DateTime wall, LaterTimes* later);

  private:
    struct Reading {
        enum Kind { Single, Repeated, Skipped } kind = Single;
        ZonedTime first;  // Single: the instant; Repeated: the first pass; Skipped: the change
        ZonedTime second; // Repeated: the second pass
    };
    struct Run {
        std::int64_t wall = 0; // the last time of the repeated hour resolved
        bool secondPass = false;
    };

    Reading read(std::int64_t wall);
    bool secondPassAhead(std::int64_t wall, const Reading& reading, LaterTimes& later);

    // A day of wall clock whose times all have one offset.
    std::int64_t m_plainDay = INT64_MIN;
    std::int64_t m_plainOffset = 0;
    std::optional<Run> m_run;
};

} // namespace zrm
