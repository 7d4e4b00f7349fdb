// Opening a log file of a million records into buffers of a million samples:
// the whole read through the core reader, list rows and statistics included
// (the rows go to a sink instead of a grid). The goal is well under 1.5 s.
#include "files/logformat.h"
#include "files/logreader.h"
#include "meter/meterstate.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr std::int32_t kRecords = 1000000;

struct RowSink : zrm::RecordingViews {
    void clearList() override { bytes = 0; }
    void addListRow(std::string_view tabText) override { bytes += tabText.size(); }
    std::size_t bytes = 0;
};

// A run of a million samples as the recorder writes it: a slow sine in volts
// with ripple, every hundredth reading AC, one overload, one second apart.
std::string writeRecording() {
    const auto path = std::filesystem::temp_directory_path() /
                      ("zrm_bench_open_" + std::to_string(getpid()) + ".000");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return {};
    std::string text = zrm::logHeaderLine();
    const zrm::DateTime start =
        zrm::DateTime{std::chrono::local_days{std::chrono::year{2026} / 3 / 14}} +
        std::chrono::hours{9};
    for (std::int32_t i = 1; i <= kRecords; ++i) {
        const double value =
            std::round((4.5 * std::sin(i * 0.0005) + 0.3 * std::sin(i * 0.37)) * 1000) / 1000;
        text += zrm::recordLine(i, i % 100 == 0, value, i == kRecords / 2, "V",
                                start + std::chrono::seconds{i});
        if (text.size() > (1 << 20)) {
            std::fwrite(text.data(), 1, text.size(), file);
            text.clear();
        }
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return path.string();
}

void openMillionRecords(benchmark::State& bench) {
    const std::string path = writeRecording();
    if (path.empty()) {
        bench.SkipWithError("cannot write the recording");
        return;
    }
    auto context = std::make_unique<zrm::AppContext>();
    auto state = std::make_unique<zrm::MeterState>(zrm::MeterState{*context});
    state->context.settings.BufferSize = kRecords;
    RowSink views;
    for (auto _ : bench) {
        zrm::ReadSummary summary;
        zrm::ReadLogFile(*state, views, path, &summary);
        if (summary.records != kRecords)
            bench.SkipWithError("not every record was read");
        benchmark::DoNotOptimize(views.bytes);
    }
    bench.counters["records/s"] = benchmark::Counter(
        static_cast<double>(kRecords) * bench.iterations(), benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(openMillionRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
