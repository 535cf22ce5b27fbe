// The page "История" of the window against korvinta-sim: the chart shows the simulator's
// temperatures and the limit after a few cycles, "Очистить журнал" leaves the history alone, and
// a window opened again starts a fresh journal list while its history shows the first run.

#include "WindowFixture.h"
#include "sim/SimProcess.h"

#include "gui/HistoryChart.h"
#include "gui/HistoryPage.h"

#include <QChart>
#include <QPushButton>
#include <QTabWidget>
#include <QXYSeries>

#include <algorithm>

namespace korvinta::test {
namespace {

class MainWindowHistorySimTest : public WindowTest {
protected:
    void SetUp() override {
        // The simulator's link lives in the test's folder, which stands in for the runtime folder.
        SetSerialPortList(std::make_shared<const TSystemSerialPortList>("/sys/class/tty", "/dev",
                                                                        folder_.Path()));
        WriteSettingsFile("[Connection]\nCOMPortName=" + Link() +
                          "\nRefreshTime=10\nRefreshTimeMeasure=0\n");
    }
    void TearDown() override {
        window_.reset();
        sim_.Stop();
        WindowTest::TearDown();
    }

    std::string Link() const { return (folder_.Path() / "ttyV0").string(); }

    // Shows the page and reads the last hour until it holds `rows` entries at least (the store
    // writes on a thread of its own, a moment after the list).
    bool ShowHistory(int rows) {
        auto* pages = Find<QTabWidget>("PageControl1");
        auto* page = Find<HistoryPage>("HistoryPage");
        pages->setCurrentWidget(page);
        auto* span = Find<QComboBox>("CBHistorySpan");
        span->setCurrentIndex(HistoryPage::LastHour);
        return ServeUntil(
            [&] {
                if (page->Loading()) {
                    return false;
                }
                if (History().rowCount() >= rows) {
                    return true;
                }
                page->Refresh();
                return false;
            },
            std::chrono::seconds(20));
    }
    QAbstractItemModel& History() const { return *Find<QTreeView>("LVHistory")->model(); }
    std::vector<std::string> HistoryEvents() const {
        std::vector<std::string> events;
        for (int row = 0; row < History().rowCount(); ++row) {
            events.push_back(History().index(row, 1).data().toString().toStdString());
        }
        return events;
    }
    // The `count` oldest of events listed newest first.
    static std::vector<std::string> Oldest(const std::vector<std::string>& events,
                                           std::size_t count) {
        return {events.end() - static_cast<std::ptrdiff_t>(std::min(count, events.size())),
                events.end()};
    }
    // The temperatures one line of the chart shows.
    std::vector<qreal> Values(const QString& name) const {
        std::vector<qreal> values;
        for (QAbstractSeries* series : Find<HistoryChart>("HistoryChart")->chart()->series()) {
            if (series->name() == name) {
                for (const QPointF& point : static_cast<QXYSeries*>(series)->points()) {
                    values.push_back(point.y());
                }
            }
        }
        return values;
    }

    SimProcess sim_;
};

TEST_F(MainWindowHistorySimTest, HistoryOutlivesClearingAndRestart) {
    // Internal sensor 22 °C, external 27 °C, the limit 25 °C; one air conditioner at fault.
    ASSERT_TRUE(sim_.Start({"--link", Link(), "--speed", "0", "--conditioners", "2", "--set",
                            "4105=2", "--set", "40=22", "--set", "41=27"}));
    OpenWindow();
    Find<QPushButton>("BConnect")->click();
    ASSERT_NE(window_->PollingThread(), nullptr) << JournalCell(0, 1);
    ASSERT_TRUE(ServeUntil([this] {
        const std::vector<std::string> events = JournalEvents();
        return std::count(events.begin(), events.end(), "Запрос параметров") >= 2;
    }));
    const std::vector<std::string> firstRun = JournalEvents();

    ASSERT_TRUE(ShowHistory(static_cast<int>(firstRun.size())));
    const std::vector<std::string> shown = HistoryEvents();
    ASSERT_GE(shown.size(), firstRun.size());
    // Newest first, the list's entries are the oldest of the history (a cycle may have come since).
    EXPECT_EQ(Oldest(shown, firstRun.size()), firstRun);
    // The chart: every point at the simulator's temperatures, the limit line at 25.
    for (const auto& [name, value] :
         std::vector<std::pair<QString, qreal>>{{HistoryChart::InternalName, 22},
                                                {HistoryChart::ExternalName, 27},
                                                {HistoryChart::LimitName, 25},
                                                {HistoryChart::FaultName, 27}}) {
        const std::vector<qreal> values = Values(name);
        EXPECT_FALSE(values.empty()) << name.toStdString();
        EXPECT_TRUE(std::all_of(values.begin(), values.end(), [&](qreal v) { return v == value; }))
            << name.toStdString();
    }

    // Clearing the list leaves the history as it was.
    Find<QPushButton>("BRegisterClear")->click();
    ASSERT_EQ(JournalCount(), 0);
    ASSERT_TRUE(ShowHistory(static_cast<int>(shown.size())));
    EXPECT_EQ(Oldest(HistoryEvents(), shown.size()), shown);

    // A new window: a fresh list, the first run in its history.
    window_.reset();
    OpenWindow();
    EXPECT_EQ(JournalEvents(), std::vector<std::string>{"Запуск программы"});
    ASSERT_TRUE(ShowHistory(static_cast<int>(shown.size()) + 1));
    const std::vector<std::string> both = HistoryEvents();
    EXPECT_EQ(both.front(), "Запуск программы");
    EXPECT_EQ(std::count(both.begin(), both.end(), "Запуск программы"), 2);
    EXPECT_EQ(std::count(both.begin(), both.end(), "Подключение к " + Link()), 1);
    EXPECT_GE(std::count(both.begin(), both.end(), "Запрос параметров"), 2);
    EXPECT_EQ(Oldest(both, shown.size()), shown);
}

} // namespace
} // namespace korvinta::test
