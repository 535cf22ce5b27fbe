// Saving a journal of a million entries as the text file and as the workbook, in the system's
// temporary folder. Reported beside the time: the size of the file and the peak memory the save
// added above what the process held before it (the journal itself excluded).

#include "app/JournalTextFile.h"
#include "app/JournalWorkbook.h"
#include "app/ProcessMemory.h"
#include "platform/TempFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace korvinta {
namespace {

TJournal MillionEntries() {
    TSRCParams params;
    params.ConditionerCount = 6;
    params.LimitTemperature = 40;
    params.ExternalTemperature = 27;
    for (int n = 1; n <= MaxConditioners; ++n) {
        params.Conditioners[n].UnitState = n % 3 == 0 ? 255 : n % 2;
    }
    TJournal journal;
    std::time_t when = 1797431103;
    for (int i = 0; i < 1000000; ++i) {
        if (i % 50 == 0) {
            journal.Add(when++, JournalEvent(jeRequestFailed), nullptr);
        } else {
            journal.Add(when++, JournalEvent(jeRequest), &params);
        }
    }
    return journal;
}

const TJournal& Journal() {
    static const TJournal journal = MillionEntries();
    return journal;
}

template <typename Save> void SaveBench(benchmark::State& state, const char* name, Save save) {
    const TJournal& journal = Journal();
    TempFolder folder;
    const auto path = folder.Path() / name;
    double peakAdded = 0;
    for (auto _ : state) {
        const double before = StatusKilobytes("VmRSS");
        ResetPeakMemory();
        save(journal, path);
        peakAdded = std::max(peakAdded, StatusKilobytes("VmHWM") - before);
    }
    state.counters["entries"] = static_cast<double>(journal.Count());
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["peak_added_MB"] = peakAdded / 1024;
}

void BM_SaveText(benchmark::State& state) {
    SaveBench(state, "journal.csv",
              [](const TJournal& j, const std::filesystem::path& p) { SaveJournalText(j, p); });
}
BENCHMARK(BM_SaveText)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_SaveWorkbook(benchmark::State& state) {
    SaveBench(state, "journal.xlsx",
              [](const TJournal& j, const std::filesystem::path& p) { SaveJournalWorkbook(j, p); });
}
BENCHMARK(BM_SaveWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace korvinta

BENCHMARK_MAIN();
