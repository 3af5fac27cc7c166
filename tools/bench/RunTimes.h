// The console report, keeping each run's CPU time per iteration and its counters for the tables printed
// after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace TolvinBench
{
inline double medianOf (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

class RunTimes : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        // A row keeps its name when it times itself, which the library would mark with a suffix.
        auto named = runs;
        for (auto& run : named)
            run.run_name.time_type.clear();

        // With repetitions the median of the repetitions stands for the run: it shrugs off one that
        // another process disturbed. With --benchmark_report_aggregates_only only the library's own
        // median arrives, and it is the same figure.
        for (const auto& run : named)
        {
            if (run.iterations <= 0)
                continue;
            const bool repetition = run.run_type == Run::RT_Iteration;
            const bool onlyMedian = run.aggregate_name == "median" && !has (run.run_name.str());
            if (!repetition && !onlyMedian)
                continue;

            auto& kept = samples[run.run_name.str()];
            kept[kCpuTime].push_back (run.cpu_accumulated_time / (double) run.iterations);
            for (const auto& counter : run.counters)
                kept[counter.first].push_back (counter.second.value);
        }
        ConsoleReporter::ReportRuns (named);
    }

    bool has (const std::string& name) const { return samples.count (name) != 0; }

    // CPU seconds per iteration of the named run; only for a run that `has` one.
    double secondsOf (const std::string& name) const { return medianOf (name, kCpuTime); }

    // The named run's counter, as the run left it; only for a run that `has` one and sets it.
    double counterOf (const std::string& name, const std::string& counter) const
    {
        return medianOf (name, counter);
    }

private:
    static constexpr const char* kCpuTime = ""; // no counter has an empty name

    double medianOf (const std::string& name, const std::string& key) const
    {
        return TolvinBench::medianOf (samples.at (name).at (key));
    }

    std::map<std::string, std::map<std::string, std::vector<double>>> samples;
};
}
