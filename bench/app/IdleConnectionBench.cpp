// What one idle connection costs between its cycles: a polling thread against korvinta-sim with
// a period far longer than the measurement, after its first cycle. Over ten seconds it counts
// the CPU time of the whole process and the wake-ups of its threads (the voluntary context
// switches each thread reports in /proc/self/task/*/status).

#include "HandOverClock.h"
#include "SimulatedController.h"
#include "app/ModBusThread.h"
#include "platform/Thread.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace korvinta {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds Measured{10};
// Far beyond the measurement: no second cycle starts while it runs.
constexpr std::int32_t LongPeriod = 3600;

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The voluntary context switches of every thread of the process so far.
std::uint64_t ThreadWakeUps() {
    std::uint64_t total = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error)) {
        std::ifstream status(it->path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            const std::string key = "voluntary_ctxt_switches:";
            if (line.rfind(key, 0) == 0) {
                total += std::stoull(line.substr(key.size()));
            }
        }
    }
    return total;
}

void BM_IdleConnection(benchmark::State& state) {
    SimulatedController controller(1);
    if (!controller.Started()) {
        state.SkipWithError("korvinta-sim did not start");
        return;
    }
    HandOverClock handOvers;
    auto thread = Create<TModBusThread>(controller.Link(), br9600, db8, spNone, sb1, 0, 1u, 3u, 6u,
                                        LongPeriod, true, 0);
    thread->SetOnData(TSRCParamsEvent::Bind<&HandOverClock::Data>(&handOvers));
    thread->Start();
    if (!handOvers.Next() || !handOvers.Good()) {
        state.SkipWithError("no first cycle");
        return;
    }
    double cpuSeconds = 0;
    double wallSeconds = 0;
    std::uint64_t wakeUps = 0;
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const std::uint64_t wakeUps0 = ThreadWakeUps();
        const Clock::time_point wall0 = Clock::now();
        std::this_thread::sleep_for(Measured); // the main thread has nothing to serve meanwhile
        cpuSeconds += ProcessCpuSeconds() - cpu0;
        wakeUps += ThreadWakeUps() - wakeUps0;
        wallSeconds += std::chrono::duration<double>(Clock::now() - wall0).count();
    }
    thread.reset();
    state.counters["cpu_percent_of_core"] = 100.0 * cpuSeconds / wallSeconds;
    state.counters["wake_ups_per_s"] = static_cast<double>(wakeUps) / wallSeconds;
}
BENCHMARK(BM_IdleConnection)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace korvinta

BENCHMARK_MAIN();
