// The entry of the module korvinta-chart.so.

#include "gui/HistoryChart.h"
#include "gui/HistoryChartModule.h"

extern "C" __attribute__((visibility("default"))) korvinta::IHistoryChart*
korvinta_make_history_chart() {
    return new korvinta::HistoryChart;
}

// The entry has the type the page calls it by.
static_assert(std::is_same_v<decltype(korvinta_make_history_chart), korvinta::TMakeHistoryChart>);
