// What a protocol driver costs: CPU while idle, one life from creation to destruction, and the
// framework's share of a synchronous read.

#include "drivers/TestDriver.h"
#include "drivers/TestTag.h"
#include "platform/CrossEvent.h"
#include "platform/Thread.h"
#include "ports/ScriptedPort.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace korvinta {
namespace {

double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

enum TIdleSetup : std::int64_t { isNothing, isOpenPort, isDriverOpenPort, isDriverClosedPort };

// CPU milliseconds the whole process uses per second of wall time while the set-up idles (the
// main thread sleeps). Compare a set-up with the one before it for the cost of what it adds.
void BM_IdleCpu(benchmark::State& state) {
    const auto setup = static_cast<TIdleSetup>(state.range(0));
    TOwned<TScriptedPort> port;
    TOwned<TTestDriver> driver;
    if (setup != isNothing) {
        port = Create<TScriptedPort>(nullptr);
        port->SetActive(setup != isDriverClosedPort);
    }
    if (setup == isDriverOpenPort || setup == isDriverClosedPort) {
        driver = Create<TTestDriver>(nullptr);
        driver->SetCommunicationPort(port.get());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // settle
    double cpuMs = 0;
    double wallS = 0;
    for (auto _ : state) {
        const double cpu0 = ProcessCpuMs();
        const auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        cpuMs += ProcessCpuMs() - cpu0;
        wallS += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    }
    state.counters["cpu_ms_per_s"] = cpuMs / wallS;
    if (driver) {
        state.counters["scan_steps_per_s"] = driver->ScanSteps / (wallS + 0.2);
    }
}
BENCHMARK(BM_IdleCpu)
    ->ArgName("setup")
    ->Arg(isNothing)
    ->Arg(isOpenPort)
    ->Arg(isDriverOpenPort)
    ->Arg(isDriverClosedPort)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One driver's life: create (both threads started), bind to an open port, destroy (both threads
// stopped and joined).
void BM_DriverLife(benchmark::State& state) {
    auto port = Create<TScriptedPort>(nullptr);
    port->SetActive(true);
    for (auto _ : state) {
        auto driver = Create<TTestDriver>(nullptr);
        driver->SetCommunicationPort(port.get());
    }
}
BENCHMARK(BM_DriverLife)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Takes results and keeps nothing.
struct TResultSink {
    void Result(const TArrayOfDouble& /*values*/, TDateTime /*stamp*/, TTagCommand /*command*/,
                TProtocolIOResult result, std::int32_t /*offSet*/) {
        benchmark::DoNotOptimize(result);
    }
};

// Counts the results a tag receives on the main thread, and when the last came.
struct TReceivedCount {
    std::int64_t Count = 0;
    std::chrono::steady_clock::time_point Last;
    void Result(const TArrayOfDouble& /*values*/, TDateTime /*stamp*/, TTagCommand /*command*/,
                TProtocolIOResult /*result*/, std::int32_t /*offSet*/) {
        Last = std::chrono::steady_clock::now();
        ++Count;
    }
};

// Read through the driver: its locks, the port command and the callback.
void BM_SyncRead(benchmark::State& state) {
    auto port = Create<TScriptedPort>(nullptr);
    port->SetActive(true);
    port->StandingReply = {1};
    auto driver = Create<TTestDriver>(nullptr);
    driver->SetCommunicationPort(port.get());
    TTestTag tag(8, 1);
    TResultSink sink;
    TTagRec rec = tag.Record();
    rec.CallBack = TTagCommandCallBack::Bind<&TResultSink::Result>(&sink);
    std::int64_t reads = 0;
    for (auto _ : state) {
        driver->Read(rec);
        if (++reads % 1024 == 0) {
            port->Clear(); // the test port keeps every frame
        }
    }
}
BENCHMARK(BM_SyncRead)->Unit(benchmark::kMicrosecond);

using Clock = std::chrono::steady_clock;

// A driver on an open port, idle, and a tag record whose results are counted on the main thread.
struct TIdleDriver {
    TIdleDriver() {
        port->SetActive(true);
        driver->SetCommunicationPort(port.get());
        rec.CallBack = TTagCommandCallBack::Bind<&TReceivedCount::Result>(&delivered);
    }
    // Serves the main thread until a result after `before` has arrived; false after 10 s.
    bool AwaitDelivery(std::int64_t before) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        while (delivered.Count == before && Clock::now() < deadline) {
            CheckSynchronize(10);
        }
        return delivered.Count != before;
    }
    // Lets the driver's threads fall asleep again.
    static void Idle() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

    TOwned<TScriptedPort> port = Create<TScriptedPort>(nullptr);
    TOwned<TTestDriver> driver = Create<TTestDriver>(nullptr);
    TTestTag tag{8, 1};
    TReceivedCount delivered;
    TTagRec rec = tag.Record();
};

// From Write's queuing (ScanWrite) on an idle driver to the start of the device write on its scan
// thread. The result's delivery is served afterwards, outside the measured time.
void BM_QueuedWriteStart(benchmark::State& state) {
    TIdleDriver idle;
    std::atomic<Clock::time_point> started{};
    TCrossEvent startedEvent(false, false);
    idle.driver->InsideDeviceWrite = [&] {
        started.store(Clock::now());
        startedEvent.SetEvent();
    };
    TIdleDriver::Idle();
    for (auto _ : state) {
        const std::int64_t before = idle.delivered.Count;
        const Clock::time_point queued = Clock::now();
        idle.driver->ScanWrite(idle.rec, {1});
        if (startedEvent.WaitFor(10000) != wrSignaled || !idle.AwaitDelivery(before)) {
            state.SkipWithError("the write never started or ended");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(started.load() - queued).count());
        idle.port->Clear();
        TIdleDriver::Idle();
    }
}
BENCHMARK(BM_QueuedWriteStart)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// From ScanRead on an idle driver to the result's arrival in the tag's callback on the main
// thread, which waits for it in CheckSynchronize.
void BM_ScanReadDelivery(benchmark::State& state) {
    TIdleDriver idle;
    TIdleDriver::Idle();
    for (auto _ : state) {
        const std::int64_t before = idle.delivered.Count;
        const Clock::time_point queued = Clock::now();
        idle.driver->ScanRead(idle.rec);
        if (!idle.AwaitDelivery(before)) {
            state.SkipWithError("the result never arrived");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(idle.delivered.Last - queued).count());
        TIdleDriver::Idle();
    }
}
BENCHMARK(BM_ScanReadDelivery)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace korvinta

BENCHMARK_MAIN();
