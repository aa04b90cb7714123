// A console reporter that also keeps the fastest repetition of every benchmark,
// so that a program can print its ratios from the best times of one run.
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
