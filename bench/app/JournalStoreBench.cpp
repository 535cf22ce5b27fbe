// The journal store: what adding an entry costs the window's thread, how much disk an entry
// takes, and reading for the history page from a year of entries at a 20-second period
// (1.6 million), built once in the system's temporary folder: a week's entries and chart, and
// what the page reads for a week, a year and a year of one event, and for one page of a year.

#include "app/HistoryQuery.h"
#include "app/JournalStore.h"
#include "app/ProcessMemory.h"
#include "app/StoredCycles.h"
#include "app/YearStore.h"
#include "platform/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace korvinta {
namespace {

std::uintmax_t StoreSize(const std::filesystem::path& path) {
    std::uintmax_t size = 0;
    for (const char* suffix : {"", "-wal"}) {
        std::error_code ignored;
        const auto part = std::filesystem::file_size(path.string() + suffix, ignored);
        size += ignored ? 0 : part;
    }
    return size;
}

// What AddJournal does: the list's entry, and the same entry handed to the store. Beside the
// mean: the slowest additions (the main thread shares two cores with the writer and the rest).
void BM_AddJournalEntryWithStore(benchmark::State& state) {
    TempFolder folder;
    TJournalStore store(folder.Path() / "journal.sqlite3", 1 << 16);
    TJournal journal;
    const TSRCParams params = Cycle(0);
    std::time_t when = YearStart;
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        journal.Add(when++, JournalEvent(jeRequest), &params);
        store.Append(StoredJournalEntry(journal, 0, &params));
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(micros.begin(), micros.end());
    const auto quantile = [&](double q) {
        return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    state.counters["p99_us"] = quantile(0.99);
    state.counters["p999_us"] = quantile(0.999);
    state.counters["max_us"] = micros.back();
    state.counters["over_1ms"] =
        static_cast<double>(micros.end() - std::upper_bound(micros.begin(), micros.end(), 1000.0));
    state.counters["dropped"] = static_cast<double>(store.Dropped());
}
BENCHMARK(BM_AddJournalEntryWithStore)->Iterations(20000)->UseRealTime();

// The list alone, for comparison.
void BM_AddJournalEntry(benchmark::State& state) {
    TJournal journal;
    const TSRCParams params = Cycle(0);
    std::time_t when = YearStart;
    for (auto _ : state) {
        journal.Add(when++, JournalEvent(jeRequest), &params);
    }
}
BENCHMARK(BM_AddJournalEntry)->Iterations(20000)->UseRealTime();

// Entries through the writer thread until they are on disk, one transaction each as in use;
// the time is per entry.
void BM_StoreWriteEntry(benchmark::State& state) {
    constexpr std::size_t Count = 2000;
    const auto entries = Entries(YearStart, 0, Count);
    double bytesPerEntry = 0;
    for (auto _ : state) {
        TempFolder folder;
        const auto path = folder.Path() / "journal.sqlite3";
        {
            TJournalStore store(path, Count);
            for (const auto& entry : entries) {
                store.Append(entry);
            }
            store.Flush(std::chrono::minutes(5));
        }
        bytesPerEntry = static_cast<double>(StoreSize(path)) / static_cast<double>(Count);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Count));
    state.counters["bytes_per_entry"] = bytesPerEntry;
}
BENCHMARK(BM_StoreWriteEntry)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr std::time_t LastWeek = YearEnd - Week;

void BM_WeekOfEntriesFromAYear(benchmark::State& state) {
    const TJournalDatabase database(Year().Path(), TJournalDatabase::ReadOnly);
    std::size_t count = 0;
    for (auto _ : state) {
        count = database.Entries(LastWeek, LastWeek + Week, TJournalOrder::NewestFirst).size();
    }
    state.counters["entries"] = static_cast<double>(count);
    state.counters["store_entries"] = static_cast<double>(database.Count());
    state.counters["bytes_per_entry"] =
        static_cast<double>(StoreSize(Year().Path())) / static_cast<double>(YearOfEntries);
}
BENCHMARK(BM_WeekOfEntriesFromAYear)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_WeekChartFromAYear(benchmark::State& state) {
    const TJournalDatabase database(Year().Path(), TJournalDatabase::ReadOnly);
    std::size_t points = 0;
    for (auto _ : state) {
        points = database.TemperatureSeries(LastWeek, LastWeek + Week, 2000).size();
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_WeekChartFromAYear)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// All the history page reads for a span, on its own connection as the page does: the chart cut
// to the page's number of points, the filter's items, the table's count and page keys, and its
// first page; the rows themselves are read a page at a time as they are shown. Beside the time:
// the heap the result holds (its keys, its first page, the reader's connection and page cache).
void HistorySpanFromAYear(benchmark::State& state, std::time_t from, const std::string& event) {
    constexpr std::size_t PagePoints = 1500;
    const std::filesystem::path path = Year().Path();
    std::size_t rows = 0;
    std::size_t points = 0;
    std::size_t pages = 0;
    double addedKilobytes = 0;
    for (auto _ : state) {
        const double before = HeapInUseKilobytes();
        const THistory history = ReadHistory(path, from, YearEnd, PagePoints, event);
        addedKilobytes = HeapInUseKilobytes() - before;
        rows = history.Table.Window->Count();
        pages = history.Table.Window->PageCount();
        points = history.Chart.size();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["points"] = static_cast<double>(points);
    state.counters["keys_KiB"] = static_cast<double>(pages * sizeof(TJournalKey)) / 1024;
    state.counters["heap_held_MiB"] = addedKilobytes / 1024;
}

void BM_WeekHistoryPageFromAYear(benchmark::State& state) {
    HistorySpanFromAYear(state, LastWeek, {});
}
BENCHMARK(BM_WeekHistoryPageFromAYear)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_YearHistoryPageFromAYear(benchmark::State& state) {
    HistorySpanFromAYear(state, YearStart, {});
}
BENCHMARK(BM_YearHistoryPageFromAYear)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The whole year filtered to one event, the requests: the rows the table counts are read in full.
void BM_YearOfRequestsFromAYear(benchmark::State& state) {
    HistorySpanFromAYear(state, YearStart, "Запрос параметров");
}
BENCHMARK(BM_YearOfRequestsFromAYear)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One page of the year's table, wherever it is: what a scroll costs the pool thread.
void BM_PageOfAYear(benchmark::State& state) {
    const THistory history = ReadHistory(Year().Path(), YearStart, YearEnd, 10, {});
    const THistoryWindow& window = *history.Table.Window;
    std::size_t page = 0;
    for (auto _ : state) {
        // Strides that land all over the year.
        page = (page + 2477) % window.PageCount();
        benchmark::DoNotOptimize(history.Reader->Page(window, page, nullptr));
    }
}
BENCHMARK(BM_PageOfAYear)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

} // namespace
} // namespace korvinta

BENCHMARK_MAIN();
