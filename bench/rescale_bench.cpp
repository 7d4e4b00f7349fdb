// Rescaling the largest sample buffer when Configure changes the limit unit of
// the quantity on display: OK runs it before the dialog closes, so it must end
// well inside half a second to need no progress dialog.
#include "base/startup.h"
#include "meter/meterstate.h"
#include "meter/units.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void rescaleLargestBuffer(benchmark::State& bench) {
    auto context = std::make_unique<zrm::AppContext>();
    auto state = std::make_unique<zrm::MeterState>(zrm::MeterState{*context});
    state->samples.SampleValues.assign(static_cast<std::size_t>(zrm::kMaxBufferSize) + 1, 1500.0);
    bool toVolts = true;
    for (auto _ : bench) {
        state->reading.UnitText = toVolts ? "mV" : "V";
        zrm::RescaleSamples(state->reading, state->samples, toVolts ? "V" : "mV", -10, 40);
        benchmark::DoNotOptimize(state->samples.SampleValues.back());
        toVolts = !toVolts;
    }
    bench.counters["goal_ms"] = 500;
}
BENCHMARK(rescaleLargestBuffer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
