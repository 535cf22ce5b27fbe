// The page "История" showing a week: from "Обновить" to the chart and the table drawn, the
// reading on its pool thread included, over a store of a week of entries at a 20-second period.
// How long the reading takes out of a year of entries is measured in app_journal_store_bench;
// this adds what the window's thread does with it. And the chart alone, redrawn with the most
// points the page draws.

#include "app/JournalDatabase.h"
#include "app/StoredCycles.h"
#include "gui/HistoryChart.h"
#include "gui/HistoryPage.h"
#include "platform/TempFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEventLoop>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace korvinta {
namespace {

void BM_ShowWeekOnHistoryPage(benchmark::State& state) {
    TempFolder folder;
    const auto path = folder.Path() / "journal.sqlite3";
    const std::time_t now = QDateTime::currentSecsSinceEpoch();
    {
        const std::time_t first = now - Week + CyclePeriod;
        TJournalDatabase(path, TJournalDatabase::ReadWrite)
            .InsertAll(Entries(first, 0, static_cast<std::size_t>(Week / CyclePeriod)));
    }
    HistoryPage page(path);
    page.resize(1200, 700);
    page.show();
    page.findChild<QComboBox*>(QStringLiteral("CBHistorySpan"))
        ->setCurrentIndex(HistoryPage::LastWeek);
    const auto waitLoaded = [&page] {
        while (page.Loading()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        QApplication::processEvents(); // the paint that follows
    };
    waitLoaded();
    for (auto _ : state) {
        page.Refresh();
        waitLoaded();
    }
    state.counters["rows"] = static_cast<double>(
        page.findChild<QTableView*>(QStringLiteral("LVHistory"))->model()->rowCount());
}
BENCHMARK(BM_ShowWeekOnHistoryPage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_DrawChart(benchmark::State& state) {
    constexpr std::time_t From = 1766000000;
    constexpr std::time_t Stretch = Week / static_cast<std::time_t>(HistoryChart::MaxPoints);
    std::vector<TTemperaturePoint> points(HistoryChart::MaxPoints);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].Time = From + static_cast<std::time_t>(i) * Stretch;
        points[i].InternalTemperature = 22 + static_cast<double>(i % 60) / 10;
        points[i].ExternalTemperature = -10 + static_cast<double>(i % 250) / 10;
        points[i].LimitTemperature = 40;
        points[i].Fault = i % 50 == 0;
    }
    HistoryChart chart;
    chart.resize(1200, 450);
    chart.show();
    for (auto _ : state) {
        chart.Show(points, From, From + Week);
        chart.grab(); // laid out and painted
    }
}
BENCHMARK(BM_DrawChart)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace
} // namespace korvinta
