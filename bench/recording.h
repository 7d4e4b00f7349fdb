#pragma once

// A recording as the recorder writes it, for the benchmarks that open one: a
// slow sine in volts with ripple, every hundredth reading AC, one overload in
// the middle, one second apart.

#include "files/logformat.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zrm::bench {

inline bool writeRecording(const std::string& path, std::int32_t records) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::string text = logHeaderLine();
    const DateTime start =
        DateTime{std::chrono::local_days{std::chrono::year{2026} / 3 / 14}} + std::chrono::hours{9};
    for (std::int32_t i = 1; i <= records; ++i) {
        const double value =
            std::round((4.5 * std::sin(i * 0.0005) + 0.3 * std::sin(i * 0.37)) * 1000) / 1000;
        text += recordLine(i, i % 100 == 0, value, i == records / 2, "V",
                           start + std::chrono::seconds{i});
        if (text.size() > (1 << 20)) {
            std::fwrite(text.data(), 1, text.size(), file);
            text.clear();
        }
    }
    std::fwrite(text.data(), 1, text.size(), file);
    return std::fclose(file) == 0;
}

} // namespace zrm::bench
