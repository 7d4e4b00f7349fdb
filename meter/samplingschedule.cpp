/*
 * Decides when a recording takes its next sample and when it ends, and reads both settings from
 * text through one digit reader; the functions share no state beyond the `next` time kept by the
 * caller, which scheduleFrom starts and SampleDue moves on.
 */
#include "meter/samplingschedule.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <limits>

namespace zrm {

namespace {

// Leading blanks, then the leading digits; saturates instead of wrapping.
std::int64_t leadingWholeNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so value is at most 2147483647 before the next multiplication
        // and the 64-bit product cannot overflow.
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::numeric_limits<std::int32_t>::max();
    }
    return value;
}

} // namespace

bool SampleDue(MonotonicTime& next, std::int16_t interval, MonotonicTime now) {
    if (interval <= 0)
        return true;
    const auto step = std::chrono::seconds(interval);
    // next holds the slot served last, not the one to come: with an interval of 5 and next at 100
    // s, the pass at 105 s is due and moves next to 105 s.
    if (now - next >= step) {
        next += step;
        return true;
    }
    return false;
}

MonotonicTime scheduleFrom(MonotonicTime now, std::int16_t interval) {
    return now - std::chrono::seconds(interval);
}

std::int16_t wholeSecondsFromText(std::string_view text) {
    const std::int64_t value = leadingWholeNumber(text);
    return static_cast<std::int16_t>(value > std::numeric_limits<std::int16_t>::max()
                                         ? std::numeric_limits<std::int16_t>::max()
                                         : value);
}

std::int64_t runTimeFromText(std::string_view text) {
    return leadingWholeNumber(text);
}

bool runTimeReached(std::int64_t limit, MonotonicTime start, MonotonicTime now) {
    if (limit <= 0)
        return false;
    // A limit of 10 ends the run at a count of 11.
    return (now - start).count() >= limit + 1;
}

} // namespace zrm
