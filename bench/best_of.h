// Running the registered benchmarks repeated and interleaved, keeping the fastest
// repetition of each, so that a program can print its ratios from one run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include <unistd.h>

class CBestOfReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal: scripts/bench reads the "ratio" lines from a log.
    CBestOfReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name;
            const double t = run.GetAdjustedRealTime();
            const auto it = m_best.find(name);
            if (it == m_best.end() || t < it->second)
                m_best[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Time per iteration in the reporter's unit; negative when missing.
    double Best(const std::string& name) const {
        const auto it = m_best.find(name);
        return it == m_best.end() ? -1.0 : it->second;
    }

private:
    std::map<std::string, double> m_best;
};

// Runs every registered benchmark five times, interleaved, so that a busy moment of the
// machine hits baselines and measured cases alike; flags on the command line win. Returns
// false on unknown flags.
inline bool RunBestOf(int argc, char** argv, CBestOfReporter& reporter) {
    std::string reps = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string minTime = "--benchmark_min_time=0.2";
    std::vector<char*> args = {argv[0], reps.data(), interleave.data(), minTime.data()};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}
