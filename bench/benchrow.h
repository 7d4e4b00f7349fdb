#pragma once

// The benchmarks print, besides Google Benchmark's own table, one line per
// figure the program is held to: "ROW what: figure (goal ...)". scripts/bench
// collects these lines.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zrm::bench {

// Google Benchmark's console table, with every run kept by name. Run with
// repetitions (--benchmark_repetitions=N), a name keeps its fastest run: on a
// machine shared with others, what a slower run measured in addition was
// their work.
class RowReporter : public benchmark::ConsoleReporter {
  public:
    RowReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const auto [kept, added] = m_runs.try_emplace(run.benchmark_name(), run);
            if (!added && perIteration(run) < perIteration(kept->second))
                kept->second = run;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Counter of a run by its benchmark name; 0 when it did not run.
    double counter(const std::string& name, const std::string& counter) const {
        const auto run = m_runs.find(name);
        if (run == m_runs.end())
            return 0;
        const auto value = run->second.counters.find(counter);
        return value == run->second.counters.end() ? 0 : static_cast<double>(value->second);
    }
    // Wall time of one iteration in milliseconds; 0 when it did not run.
    double milliseconds(const std::string& name) const {
        const auto run = m_runs.find(name);
        if (run == m_runs.end() || run->second.iterations == 0)
            return 0;
        return run->second.real_accumulated_time * 1000 /
               static_cast<double>(run->second.iterations);
    }

    // Processor time of one iteration in milliseconds; 0 when it did not run.
    double cpuMilliseconds(const std::string& name) const {
        const auto run = m_runs.find(name);
        if (run == m_runs.end() || run->second.iterations == 0)
            return 0;
        return run->second.cpu_accumulated_time * 1000 /
               static_cast<double>(run->second.iterations);
    }

  private:
    static double perIteration(const Run& run) {
        return run.real_accumulated_time / static_cast<double>(run.iterations);
    }

    std::map<std::string, Run> m_runs;
};

inline void printRow(const std::string& what, const std::string& figure, const std::string& goal) {
    std::printf("ROW %s: %s (goal %s)\n", what.c_str(), figure.c_str(), goal.c_str());
    std::fflush(stdout);
}

inline std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Runs the benchmarks named on the command line (all by default) into a
// RowReporter.
inline bool runBenchmarks(int& argc, char** argv, RowReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

} // namespace zrm::bench
