#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace bench {

// Shows the runs as the console reporter does and keeps them, so that the goals can be judged
// at the end: every goal is a ratio to a floor measured in this same process.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override;

    // The goals as a Markdown table: measure, figure, floor, ratio, goal, met. A figure whose
    // benchmark failed or did not run shows as "not run". Returns the number of goals missed
    // or not measured.
    int printGoals(std::ostream &out) const;

private:
    struct Result {
        double seconds = 0;   // real (or manual) time per iteration
        std::map<std::string, double> counters;
        std::string error;
    };
    const Result *find(const std::string &name) const;
    std::optional<double> seconds(const std::string &name) const;
    std::optional<double> counter(const std::string &name, const std::string &counter) const;

    std::map<std::string, Result> m_results;
};

} // namespace bench
