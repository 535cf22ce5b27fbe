// Adding entries to journals that already hold 10^3, 10^5 and 10^6 entries: the time per entry
// must stay the same however long the journal is. Memory per entry is what the allocator hands
// out for a whole journal (spare capacity and event texts included) divided by its entries.

#include "app/Journal.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <ctime>

namespace korvinta {
namespace {

TSRCParams Cycle() {
    TSRCParams params;
    params.ConditionerCount = 9;
    params.LimitTemperature = 40;
    params.ExternalTemperature = 25;
    for (int n = 1; n <= MaxConditioners; ++n) {
        params.Conditioners[n].UnitState = n % 2;
    }
    return params;
}

// A fixed number of additions per run, so the journal grows by the same amount for every size.
constexpr benchmark::IterationCount Additions = 100000;

void BM_JournalAdd(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const TSRCParams params = Cycle();
    TJournal journal;
    std::time_t when = 1797431103;
    for (std::size_t i = 0; i < size; ++i) {
        journal.Add(when++, JournalEvent(i % 10 == 0 ? jeRequestFailed : jeRequest),
                    i % 10 == 0 ? nullptr : &params);
    }
    for (auto _ : state) {
        journal.Add(when++, JournalEvent(jeRequest), &params);
    }
    benchmark::DoNotOptimize(journal.Count());
    state.SetItemsProcessed(state.iterations());
    state.counters["entry_bytes"] = sizeof(TJournalEntry);
}
BENCHMARK(BM_JournalAdd)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(Additions);

std::size_t AllocatedBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Memory held per entry once a journal of the given size is built.
void BM_JournalMemory(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const TSRCParams params = Cycle();
    for (auto _ : state) {
        const std::size_t before = AllocatedBytes();
        TJournal journal;
        std::time_t when = 1797431103;
        for (std::size_t i = 0; i < size; ++i) {
            journal.Add(when++, JournalEvent(jeRequest), &params);
        }
        state.counters["bytes_per_entry"] =
            static_cast<double>(AllocatedBytes() - before) / static_cast<double>(journal.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JournalMemory)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korvinta

BENCHMARK_MAIN();
