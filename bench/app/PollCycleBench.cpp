// One full polling cycle (nine air conditioners, 90 reads) against korvinta-sim, with the
// program's pause of 200 ms between request and answer and without it. What a cycle costs
// beyond the reads' pauses, per read, is the stack's own overhead; the port check that precedes
// every read is measured on its own. With an IO monitor attached that nobody listens to (the
// bus monitor page hidden), a cycle must cost what it costs without one.

#include "HandOverClock.h"
#include "SimulatedController.h"
#include "app/ModBusThread.h"
#include "platform/Thread.h"
#include "ports/IOMonitor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

namespace korvinta {
namespace {

using Clock = std::chrono::steady_clock;

// 9 controller registers and 9 for each of the nine air conditioners; the simulator's sensors
// stay below the re-read limit.
constexpr int ReadsPerCycle = 9 + 9 * 9;

void BM_FullCycle(benchmark::State& state) {
    const auto writeReadDelay = static_cast<std::int32_t>(state.range(0));
    SimulatedController controller(9);
    if (!controller.Started()) {
        state.SkipWithError("korvinta-sim did not start");
        return;
    }
    HandOverClock handOvers;
    // A period of 6 seconds or less leaves no pause between cycles.
    auto thread = Create<TModBusThread>(controller.Link(), br9600, db8, spNone, sb1, 0, 1u, 3u, 6u,
                                        6, true, writeReadDelay);
    thread->SetOnData(TSRCParamsEvent::Bind<&HandOverClock::Data>(&handOvers));
    if (state.range(1) != 0) {
        thread->SetIOMonitor(std::make_shared<TIOMonitor>());
    }
    thread->Start();
    std::optional<Clock::time_point> previous = handOvers.Next(); // the first cycle warms up
    double cyclesSeconds = 0;
    for (auto _ : state) {
        const std::optional<Clock::time_point> next = handOvers.Next();
        if (!previous || !next) {
            state.SkipWithError("no hand-over");
            break;
        }
        const double seconds = std::chrono::duration<double>(*next - *previous).count();
        state.SetIterationTime(seconds);
        cyclesSeconds += seconds;
        previous = next;
    }
    thread.reset();
    if (!handOvers.Good()) {
        state.SkipWithError("a cycle failed");
    }
    if (state.iterations() == 0) {
        return;
    }
    // Per read: the time of a cycle over its reads; less the pause every read must take.
    const double msPerRead =
        cyclesSeconds * 1000.0 / static_cast<double>(state.iterations()) / ReadsPerCycle;
    state.counters["ms_per_read"] = msPerRead;
    state.counters["overhead_ms_per_read"] = msPerRead - writeReadDelay;
}
BENCHMARK(BM_FullCycle)
    ->ArgNames({"write_read_delay_ms", "hidden_io_monitor"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({TModBusThread::DefaultWriteReadDelay, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0);

// The port check before every read and write.
class PortProbe : public TModBusThread {
public:
    using TModBusThread::PortPresent;
    using TModBusThread::TModBusThread;
};

void BM_PortPresent(benchmark::State& state) {
    SimulatedController controller(9);
    if (!controller.Started()) {
        state.SkipWithError("korvinta-sim did not start");
        return;
    }
    auto probe =
        Create<PortProbe>(controller.Link(), br9600, db8, spNone, sb1, 0, 1u, 3u, 6u, 6, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(probe->PortPresent());
    }
    if (!probe->PortPresent()) {
        state.SkipWithError("port not present");
    }
}
BENCHMARK(BM_PortPresent)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korvinta

BENCHMARK_MAIN();
