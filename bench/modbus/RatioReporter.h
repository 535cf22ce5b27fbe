#pragma once

// Our stack against libmodbus in one run: rounds that alternate between the two, and a report of
// the median time per read of each and their ratio.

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

inline void RegisterRounds(void (*ours)(benchmark::State&), void (*theirs)(benchmark::State&),
                           int reads) {
    for (int round = 0; round < Rounds; ++round) {
        for (const auto& [name, fn] :
             {std::pair{"OurStack", ours}, std::pair{"LibModbusClient", theirs}}) {
            benchmark::RegisterBenchmark(name, fn)->Iterations(reads)->UseRealTime()->Unit(
                benchmark::kMicrosecond);
        }
    }
}

// The console report, and each round's time per read of both sides for the ratio: the time
// that passed, and the CPU time of the reading thread.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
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

    static void Print(const char* what, const TTimes& times) {
        const auto ours = times.find("OurStack");
        const auto theirs = times.find("LibModbusClient");
        if (ours == times.end() || theirs == times.end()) {
            return;
        }
        const double oursUs = Median(ours->second);
        const double theirsUs = Median(theirs->second);
        std::printf("median %s per read over %zu rounds: ours %.1f us, libmodbus %.1f us, "
                    "ours/libmodbus %.3f\n",
                    what, ours->second.size(), oursUs, theirsUs, oursUs / theirsUs);
    }

    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    TTimes realTimes_;
    TTimes cpuTimes_;
};

} // namespace korvinta
