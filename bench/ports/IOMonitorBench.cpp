// What the IO monitor costs the thread that runs a command: nothing to speak of while nobody
// listens, one copy of the frames while someone does.

#include "ports/IOMonitor.h"

#include <benchmark/benchmark.h>

namespace korvinta {
namespace {

// A one-register read: 8 bytes out, 7 back.
TIOPacket ReadPacket() {
    TIOPacket packet;
    packet.WriteBuffer = {0x01, 0x03, 0x00, 0x08, 0x00, 0x01, 0x05, 0xC8};
    packet.BytesToWrite = 8;
    packet.WriteResult = iorOK;
    packet.ReadBuffer = {0x01, 0x03, 0x02, 0x00, 0x02, 0x39, 0x85};
    packet.BytesReceived = 7;
    packet.ReadResult = iorOK;
    return packet;
}

void BM_RecordWhileNobodyListens(benchmark::State& state) {
    TIOMonitor monitor;
    const TIOPacket packet = ReadPacket();
    for (auto _ : state) {
        monitor.Record(iocWriteRead, packet);
    }
    if (!monitor.Take().empty()) {
        state.SkipWithError("recorded without a listener");
    }
}
BENCHMARK(BM_RecordWhileNobodyListens);

void BM_RecordWhileListening(benchmark::State& state) {
    TIOMonitor monitor;
    monitor.SetListening(true);
    const TIOPacket packet = ReadPacket();
    std::size_t recorded = 0;
    for (auto _ : state) {
        monitor.Record(iocWriteRead, packet);
        // The page takes what is queued a few times a second.
        if (++recorded % 64 == 0) {
            state.PauseTiming();
            benchmark::DoNotOptimize(monitor.Take());
            state.ResumeTiming();
        }
    }
    if (monitor.TakeDropped() != 0) {
        state.SkipWithError("records dropped");
    }
}
BENCHMARK(BM_RecordWhileListening);

} // namespace
} // namespace korvinta

BENCHMARK_MAIN();
