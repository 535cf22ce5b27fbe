#pragma once

// Two ways of reading in one run (by default our stack against libmodbus): rounds that alternate
// between the two, and a report of the median time per read of each and their ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvinta {

// Rounds alternate between the two sides, so a busy spell of the machine hits both alike.
constexpr int Rounds = 5;

// The names of the two sides; the ratio is first/second.
struct TSides {
    const char* First = "OurStack";
    const char* Second = "LibModbusClient";
};

inline void RegisterRounds(void (*first)(benchmark::State&), void (*second)(benchmark::State&),
                           int reads, TSides sides = {}) {
    for (int round = 0; round < Rounds; ++round) {
        for (const auto& [name, fn] :
             {std::pair{sides.First, first}, std::pair{sides.Second, second}}) {
            benchmark::RegisterBenchmark(name, fn)->Iterations(reads)->UseRealTime()->Unit(
                benchmark::kMicrosecond);
        }
    }
}

// The console report, and each round's time per read of both sides for the ratio: the time
// that passed, and the CPU time of the reading thread.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit TRatioReporter(TSides sides = {}) : sides_(sides) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                realTimes_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
                cpuTimes_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Medians, since a busy machine adds only slow outliers.
    void PrintRatio() const {
        Print("time", realTimes_);
        Print("CPU", cpuTimes_);
    }

private:
    using TTimes = std::map<std::string, std::vector<double>>;

    void Print(const char* what, const TTimes& times) const {
        const auto first = times.find(sides_.First);
        const auto second = times.find(sides_.Second);
        if (first == times.end() || second == times.end()) {
            return;
        }
        const double firstUs = Median(first->second);
        const double secondUs = Median(second->second);
        std::printf("median %s per read over %zu rounds: %s %.1f us, %s %.1f us, %s/%s %.3f\n",
                    what, first->second.size(), sides_.First, firstUs, sides_.Second, secondUs,
                    sides_.First, sides_.Second, firstUs / secondUs);
    }

    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    TSides sides_;
    TTimes realTimes_;
    TTimes cpuTimes_;
};

} // namespace korvinta
