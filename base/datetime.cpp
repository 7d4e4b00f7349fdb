/*
 * Reads the system and steady clocks and converts system time to local wall-clock time; localNow()
 * and sampleTimeNow() share localTimeOf() for this.
 */
#include "base/datetime.h"

#include <ctime>

namespace zrm {

DateTime localNow() {
    return localTimeOf(std::time(nullptr));
}

SampleTime sampleTimeNow() {
    const Instant instant =
        std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    const auto seconds = std::chrono::floor<std::chrono::seconds>(instant);
    return {instant, localTimeOf(static_cast<std::time_t>(seconds.time_since_epoch().count()))};
}

DateTime localTimeOf(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    using namespace std::chrono;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 give the first month of 2024.
    const auto day = local_days{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
    return day + hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
}

MonotonicTime monotonicNow() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::steady_clock::now());
}

} // namespace zrm
