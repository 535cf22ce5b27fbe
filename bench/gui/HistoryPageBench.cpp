// The page "История": from "Обновить" to the chart and the table drawn, the reading on its pool
// thread included, for a week of entries at a 20-second period, and for a whole year of them (1.6
// million) chosen as "Период"; and scrolling that year's table to rows all over it. Beside the
// time: the longest the GUI thread went without serving its events (wall and processor time), how
// often its processor time alone was over 50 ms, and the heap the page holds for the year shown.
// How long the store's reading takes alone is measured in app_journal_store_bench. And the chart
// alone, redrawn with the most points the page draws.

#include "app/JournalDatabase.h"
#include "app/ProcessMemory.h"
#include "app/StoredCycles.h"
#include "app/YearStore.h"
#include "gui/HistoryChart.h"
#include "gui/HistoryPage.h"
#include "platform/TempFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QEventLoop>
#include <QTableView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace korvinta {
namespace {

using Clock = std::chrono::steady_clock;

// How long the GUI thread went without serving its events: the gaps between the ticks of a
// timer that asks to run every millisecond, in wall time and in the thread's own processor time.
// On a busy machine a wall gap includes time the thread was not scheduled (the store's reading
// runs on the other core); the processor time is the work that held the events up.
class GuiHolds {
public:
    static constexpr double GoalMs = 50;

    GuiHolds() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }

    double LongestMs() const { return longestMs_; }
    double LongestCpuMs() const { return longestCpuMs_; }
    std::size_t CpuOverGoal() const { return cpuOverGoal_; }

private:
    static double ThreadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }
    void Tick() {
        const Clock::time_point now = Clock::now();
        const double cpu = ThreadCpuMs();
        longestMs_ =
            std::max(longestMs_, std::chrono::duration<double, std::milli>(now - last_).count());
        longestCpuMs_ = std::max(longestCpuMs_, cpu - lastCpu_);
        cpuOverGoal_ += cpu - lastCpu_ > GoalMs ? 1 : 0;
        last_ = now;
        lastCpu_ = cpu;
    }

    QTimer timer_;
    Clock::time_point last_ = Clock::now();
    double lastCpu_ = ThreadCpuMs();
    double longestMs_ = 0;
    double longestCpuMs_ = 0;
    std::size_t cpuOverGoal_ = 0;
};

QTableView& Table(HistoryPage& page) {
    return *page.findChild<QTableView*>(QStringLiteral("LVHistory"));
}

// Serves events until the page has read its span and drawn it.
void WaitLoaded(HistoryPage& page) {
    while (page.Loading()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QApplication::processEvents(); // the paint that follows
}

// Serves events until `row` of the table has its text and is drawn.
void WaitRow(HistoryPage& page, int row) {
    const QModelIndex index = Table(page).model()->index(row, 0);
    while (!index.data().isValid()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QApplication::processEvents();
}

void ReportHolds(benchmark::State& state, const GuiHolds& holds) {
    state.counters["gui_longest_ms"] = holds.LongestMs();
    state.counters["gui_longest_cpu_ms"] = holds.LongestCpuMs();
    state.counters["gui_cpu_holds_over_50ms"] = static_cast<double>(holds.CpuOverGoal());
}

// "Обновить" on the page as it is, each time until the span is read and drawn.
void RefreshEachIteration(benchmark::State& state, HistoryPage& page) {
    GuiHolds holds;
    for (auto _ : state) {
        page.Refresh();
        WaitLoaded(page);
    }
    state.counters["rows"] = Table(page).model()->rowCount();
    ReportHolds(state, holds);
}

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
    WaitLoaded(page);
    RefreshEachIteration(state, page);
}
BENCHMARK(BM_ShowWeekOnHistoryPage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The page shown on a year's store, as "Период" over the year's days.
class YearPage {
public:
    YearPage() : page_(Year().Path()) {
        page_.resize(1200, 700);
        page_.show();
        WaitLoaded(page_);
        const double before = HeapInUseKilobytes();
        page_.findChild<QComboBox*>(QStringLiteral("CBHistorySpan"))
            ->setCurrentIndex(HistoryPage::Period);
        page_.findChild<QDateEdit*>(QStringLiteral("DEHistoryTo"))
            ->setDate(QDateTime::fromSecsSinceEpoch(YearEnd - 1).date());
        page_.findChild<QDateEdit*>(QStringLiteral("DEHistoryFrom"))
            ->setDate(QDateTime::fromSecsSinceEpoch(YearStart).date());
        WaitLoaded(page_);
        addedMiB_ = (HeapInUseKilobytes() - before) / 1024;
    }
    HistoryPage& Page() { return page_; }
    double AddedMiB() const { return addedMiB_; }

private:
    HistoryPage page_;
    double addedMiB_ = 0;
};

void BM_ShowYearOnHistoryPage(benchmark::State& state) {
    YearPage year;
    RefreshEachIteration(state, year.Page());
    state.counters["heap_added_MiB"] = year.AddedMiB();
}
BENCHMARK(BM_ShowYearOnHistoryPage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Jumps to rows all over the year, as dragging the scroll bar does, each until it is drawn.
void BM_ScrollYearOnHistoryPage(benchmark::State& state) {
    YearPage year;
    HistoryPage& page = year.Page();
    QTableView& table = Table(page);
    const int rows = table.model()->rowCount();
    int row = 0;
    GuiHolds holds;
    for (auto _ : state) {
        row = static_cast<int>((static_cast<long long>(row) + 611953) % rows);
        table.scrollTo(table.model()->index(row, 0), QAbstractItemView::PositionAtTop);
        WaitRow(page, row);
    }
    ReportHolds(state, holds);
}
BENCHMARK(BM_ScrollYearOnHistoryPage)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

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
