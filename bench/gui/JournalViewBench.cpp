// The journal list as the operator has it: the journal's own list view over the journal model,
// shown offscreen.
// Adding one entry to a journal of 10^3 .. 10^6 entries, with the view laying out and painting
// what changed, must cost the same whatever the journal's length, with the newest entries shown
// or older ones.

#include "gui/JournalListView.h"
#include "gui/JournalModel.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace korvinta {
namespace {

TSRCParams Cycle() {
    TSRCParams params;
    params.ConditionerCount = 3;
    params.LimitTemperature = 25;
    params.ExternalTemperature = 27;
    params.Conditioners[1].UnitState = 1;
    params.Conditioners[2].UnitState = 2;
    return params;
}

// firstShownRow: the line the operator scrolled to; 0 shows the newest entries.
void AddEntries(benchmark::State& state, int firstShownRow) {
    const auto entries = state.range(0);
    JournalModel model;
    const TSRCParams params = Cycle();
    for (std::int64_t i = 0; i < entries; ++i) {
        model.Add(static_cast<std::time_t>(i), JournalEvent(jeRequest), &params);
    }
    JournalListView view;
    view.setModel(&model);
    view.resize(1000, 400);
    view.show();
    view.verticalScrollBar()->setValue(firstShownRow);
    QApplication::processEvents();
    std::time_t now = static_cast<std::time_t>(entries);
    for (auto _ : state) {
        model.Add(++now, JournalEvent(jeRequest), &params);
        QApplication::processEvents();
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void BM_AddEntryToShownJournal(benchmark::State& state) {
    AddEntries(state, 0);
}
BENCHMARK(BM_AddEntryToShownJournal)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

// The operator reads older entries: every shown line moves down by one.
void BM_AddEntryWhileOlderEntriesShown(benchmark::State& state) {
    AddEntries(state, 500);
}
BENCHMARK(BM_AddEntryWhileOlderEntriesShown)
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korvinta
