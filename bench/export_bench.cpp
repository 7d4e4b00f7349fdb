// Exporting a recording of a million records as CSV (data dialect) to
// /dev/null through the command-line tool's export, in a zone with summer
// time: reading, checking, converting and writing every row.
#include "bench/benchrow.h"
#include "bench/recording.h"
#include "cli/commands.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

constexpr std::int32_t kRecords = 1000000;

// The recording is written before the loop and removed after it, so only the export itself is
// timed. The process id in the file name keeps runs side by side from sharing a file.
void exportMillionRecords(benchmark::State& bench) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("zrm_bench_export_" + std::to_string(getpid()) + ".000");
    if (!zrm::bench::writeRecording(path.string(), kRecords)) {
        bench.SkipWithError("cannot write the recording");
        return;
    }
    for (auto _ : bench) {
        std::ofstream out("/dev/null", std::ios::binary);
        std::ostringstream err;
        if (zrm::cli::runExport({path.string()}, out, err) != 0)
            bench.SkipWithError(err.str().c_str());
    }
    // The total is rows times iterations, which the library divides by the measured time: one pass
    // over 1,000,000 rows in 0.4 s gives 2.5 M rows/s.
    bench.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(kRecords) * static_cast<double>(bench.iterations()),
                           benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}
// Fixing the iteration count appends "/iterations:1" to the reported name, and main looks the
// result up under that full name.
BENCHMARK(exportMillionRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Set before the benchmarks run, so that the conversions use it. The rule gives UTC+1, with
    // summer time from the last Sunday of March to the last Sunday of October, whatever zone the
    // machine is in.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    zrm::bench::RowReporter reporter;
    if (!zrm::bench::runBenchmarks(argc, argv, reporter))
        return 1;
    zrm::bench::printRow(
        "export of 1 M records as CSV to /dev/null",
        zrm::bench::fixed(reporter.counter("exportMillionRecords/iterations:1", "rows/s") / 1e6,
                          2) +
            " M rows/s",
        ">= 2 M rows/s");
    return 0;
}
