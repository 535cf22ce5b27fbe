// The journal list as the operator has it: the journal's own list view over the journal model,
// shown offscreen.
// Adding one entry to a journal of 10^3 .. 10^6 entries, with the view laying out and painting
// what changed, must cost the same whatever the journal's length.

#include "gui/JournalListView.h"
#include "gui/JournalModel.h"

#include <QApplication>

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

void BM_AddEntryToShownJournal(benchmark::State& state) {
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
    QApplication::processEvents();
    std::time_t now = static_cast<std::time_t>(entries);
    for (auto _ : state) {
        model.Add(++now, JournalEvent(jeRequest), &params);
        QApplication::processEvents();
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_AddEntryToShownJournal)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korvinta
