// The decode pipeline, from framed bytes to the value in the limit unit, in
// packets per second. The meter sends about 4 packets a second; the pipeline
// must leave the window nearly all of its time.
#include "bench/benchrow.h"

#include "base/startup.h"
#include "meter/acquire.h"
#include "meter/meterprotocol.h"
#include "meter/meterstate.h"
#include "sim/scenarios.h"
#include "tests/testmeter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Joins the scenario's steps into one unbroken run of bytes, so that finding the packet boundaries
// is left to the framer and is part of what gets timed.
std::vector<std::uint8_t> stream(const char* scenario) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < zrm::scenarioLength(scenario); ++i) {
        const auto step = zrm::scenarioStep(scenario, i);
        bytes.insert(bytes.end(), step.begin(), step.end());
    }
    return bytes;
}

// Everything up to the loop is untimed setup. The framer and the meter state live through all
// iterations, so bytes still buffered after one pass come before the first bytes of the next.
void decodePipeline(benchmark::State& bench, const char* scenario, bool kType) {
    auto context = std::make_unique<zrm::AppContext>();
    auto state = std::make_unique<zrm::MeterState>(zrm::MeterState{*context});
    zrm::test::initialise(*state, "/nonexistent");
    state->context.settings.TempKType = kType;
    const auto bytes = stream(scenario);
    const zrm::MeterProtocol& protocol = zrm::lcdPacketProtocol();
    const auto framer = protocol.makeFramer();
    std::int64_t packets = 0;
    for (auto _ : bench) {
        framer->append(bytes);
        // One append can complete many frames, so the framer is drained until it has none left
        // before the same bytes are fed again.
        while (auto frame = framer->next()) {
            if (const auto reading = protocol.decode(*frame))
                zrm::AcquireReading(*state, *reading);
            else
                framer->discard();
            // Rejected frames count too, since they have also been cut and put through the
            // decoder.
            ++packets;
        }
        // Uses the final value, so the optimiser cannot drop the work that led to it.
        benchmark::DoNotOptimize(state->reading.LastValue);
    }
    bench.counters["packets/s"] =
        benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
}

void BM_DecodeTour(benchmark::State& bench) {
    decodePipeline(bench, "tour", false);
}
void BM_DecodeTemperatureKType(benchmark::State& bench) {
    decodePipeline(bench, "temperature", true);
}

BENCHMARK(BM_DecodeTour);
BENCHMARK(BM_DecodeTemperatureKType);

} // namespace

int main(int argc, char** argv) {
    zrm::bench::RowReporter reporter;
    if (!zrm::bench::runBenchmarks(argc, argv, reporter))
        return 1;
    // The lookup goes by the registered function name, so renaming a benchmark means changing it
    // here as well. Dividing by 1e6 turns 12,500,000 packets/s into 12.5.
    const double tour = reporter.counter("BM_DecodeTour", "packets/s") / 1e6;
    const double kType = reporter.counter("BM_DecodeTemperatureKType", "packets/s") / 1e6;
    zrm::bench::printRow("decode pipeline, tour / K-type temperature",
                         zrm::bench::fixed(tour, 1) + " / " + zrm::bench::fixed(kType, 1) +
                             " M packets/s",
                         ">= 12 / >= 8 M packets/s");
    return 0;
}
