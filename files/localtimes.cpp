#include "files/localtimes.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace zrm {

namespace {

constexpr std::int64_t kDay = 86400;

std::int64_t offsetAt(std::int64_t utc) {
    const auto t = static_cast<std::time_t>(utc);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

std::int64_t secondsOf(DateTime wall) {
    return wall.time_since_epoch().count();
}

// Two readings of the repeated hour belong to one change of the clocks.
bool sameChange(std::int64_t a, std::int64_t b) {
    return (a > b ? a - b : b - a) < kDay;
}

} // namespace

LocalTimes::LocalTimes() {
    tzset();
}

LocalTimes::Reading LocalTimes::read(std::int64_t wall) {
    const std::int64_t day = floorDiv(wall, kDay);
    if (day == m_plainDay)
        return {Reading::Single, {wall - m_plainOffset, m_plainOffset}, {}};

    // Every offset in effect within a day of the wall clock read as UTC; a
    // candidate instant counts when its own offset is the one assumed.
    const std::array<std::int64_t, 3> offsets{offsetAt(wall - kDay), offsetAt(wall),
                                              offsetAt(wall + kDay)};
    std::optional<ZonedTime> earliest, latest;
    for (const std::int64_t offset : offsets) {
        const ZonedTime candidate{wall - offset, offset};
        if (offsetAt(candidate.utc) != offset)
            continue;
        if (!earliest || candidate.utc < earliest->utc)
            earliest = candidate;
        if (!latest || candidate.utc > latest->utc)
            latest = candidate;
    }
    // No zone changes its offset twice within five days: one offset at both
    // ends of that span holds for every wall-clock time of the day between.
    const std::int64_t offset = offsetAt(day * kDay - 2 * kDay);
    if (offset == offsetAt(day * kDay + 3 * kDay) && earliest && earliest == latest &&
        earliest->offset == offset) {
        m_plainDay = day;
        m_plainOffset = offset;
    }
    if (earliest && latest->utc != earliest->utc)
        return {Reading::Repeated, *earliest, *latest};
    if (earliest)
        return {Reading::Single, *earliest, {}};

    // Skipped: the change lies between the readings with the largest and the
    // smallest offset.
    const auto [least, most] = std::minmax_element(offsets.begin(), offsets.end());
    std::int64_t before = wall - *most, after = wall - *least;
    const std::int64_t newOffset = offsetAt(after);
    if (offsetAt(before) == newOffset)
        return {Reading::Single, {wall - offsets[0], offsets[0]}, {}};
    while (after - before > 1) {
        const std::int64_t middle = before + (after - before) / 2;
        (offsetAt(middle) == newOffset ? after : before) = middle;
    }
    return {Reading::Skipped, {after, newOffset}, {}};
}

ZonedTime LocalTimes::resolve(DateTime wallTime, LaterTimes* later) {
    const std::int64_t wall = secondsOf(wallTime);
    const Reading reading = read(wall);
    if (reading.kind != Reading::Repeated) {
        m_run.reset();
        return reading.first;
    }
    bool secondPass = false;
    if (m_run && sameChange(m_run->wall, wall))
        secondPass = m_run->secondPass || wall < m_run->wall;
    else if (later)
        secondPass = secondPassAhead(wall, reading, *later);
    m_run = Run{wall, secondPass};
    return secondPass ? reading.second : reading.first;
}

// Whether the hour's times from wall on are its second pass: the clock does
// not go back again within the hour, and the second pass keeps the last of
// them before the next record outside it.
bool LocalTimes::secondPassAhead(std::int64_t wall, const Reading& reading, LaterTimes& later) {
    std::int64_t last = wall;
    std::int64_t lastSecondPass = reading.second.utc;
    while (const auto next = later.next()) {
        const std::int64_t time = secondsOf(*next);
        const Reading ahead = read(time);
        if (ahead.kind == Reading::Repeated && sameChange(time, last)) {
            if (time < last)
                return false;
            last = time;
            lastSecondPass = ahead.second.utc;
            continue;
        }
        return lastSecondPass <= ahead.first.utc;
    }
    return false;
}

} // namespace zrm
