// The window against korvinta-sim: connect, the first cycle shown and journalled, disconnect,
// a controller that goes away and comes back, one that falls silent, the bus monitor, and the
// history page over what the window stored.

#include "SimWindowFixture.h"
#include "app/BusMonitorText.h"
#include "app/CycleFailure.h"
#include "app/JournalDatabase.h"
#include "gui/AlarmBanner.h"
#include "gui/BusMonitorModel.h"
#include "gui/BusMonitorPage.h"

#include "gui/HistoryChart.h"
#include "gui/HistoryPage.h"
#include "sim/Ser2netProcess.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QXYSeries>

#include <algorithm>

namespace korvinta::test {
namespace {

class MainWindowSimTest : public SimWindowTest {
protected:
    // Two air conditioners, the first without link, the second at fault; the external sensor
    // above the limit of 25 °C.
    void StartSim() {
        ASSERT_TRUE(
            sim_.Start({"--link", Link(), "--speed", "0", "--conditioners", "2", "--set",
                        "4096=255", "--set", "4105=2", "--set", "40=22", "--set", "41=27"}));
    }

    void Connect() {
        OpenWindow();
        // Never a port the test did not make.
        ASSERT_EQ(Find<QComboBox>("CBCOMPortName")->currentText().toStdString(), Link());
        Find<QPushButton>("BConnect")->click();
        ASSERT_NE(window_->PollingThread(), nullptr) << JournalCell(0, 1);
    }

    std::size_t CountEvents(const std::string& event) const {
        const std::vector<std::string> events = JournalEvents();
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
    }
    bool WaitForEvents(const std::string& event, std::size_t count) {
        return ServeUntil([&] { return CountEvents(event) >= count; });
    }

    QColor TextColour(const char* label) const {
        return Find<QLabel>(label)->palette().color(QPalette::WindowText);
    }

    std::string LinkText() const { return Find<QLabel>("StatusPanelLink")->text().toStdString(); }
    bool LinkSays(const std::string& start) const { return LinkText().rfind(start, 0) == 0; }

    // Old values in grey italics, live ones in neither (the sensor below its limit is grey by
    // its own rule, so the period stands for the labels).
    void ExpectStale(bool stale) const {
        auto* table = Find<QTableWidget>("LVConditioner");
        for (const int row : {0, 5}) {
            QTableWidgetItem* item = table->item(row, 1);
            EXPECT_EQ(item->font().italic(), stale) << row;
            EXPECT_EQ(item->foreground().color() == QColor(128, 128, 128), stale) << row;
        }
        for (const char* name : {"SwitchingPeriod", "InternalSensor", "ExternalSensor"}) {
            EXPECT_EQ(Find<QLabel>(name)->font().italic(), stale) << name;
        }
        EXPECT_EQ(TextColour("SwitchingPeriod") == QColor(128, 128, 128), stale);
        EXPECT_EQ(TextColour("ExternalSensor") == QColor(128, 128, 128), stale);
    }
};

TEST_F(MainWindowSimTest, FirstCycleIsShownAndJournalled) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_FALSE(Find<QPushButton>("BConnect")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("BDisconnect")->isEnabled());
    EXPECT_FALSE(Find("GroupBox1")->isEnabled());
    EXPECT_TRUE(Find<QAction>("MIParam")->isEnabled());
    ASSERT_TRUE(WaitForEvents("Запрос параметров", 1)) << JournalCell(0, 1);

    auto* table = Find<QTableWidget>("LVConditioner");
    auto* list = Find<JournalListView>("LVRegister");
    for (int n = 1; n <= 9; ++n) {
        EXPECT_EQ(table->isColumnHidden(n), n > 2) << n;
        EXPECT_EQ(list->isColumnHidden(n + 1), n > 2) << n;
    }
    EXPECT_EQ(table->item(0, 1)->text().toStdString(), "Нет связи");
    EXPECT_EQ(table->item(0, 2)->text().toStdString(), "Ошибка");
    EXPECT_EQ(table->item(0, 1)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(table->item(0, 2)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(table->item(5, 1)->text().toStdString(), "1");
    EXPECT_EQ(table->item(5, 2)->text().toStdString(), "2");
    EXPECT_FALSE(table->item(6, 1)->text().isEmpty());

    EXPECT_EQ(Find<QLabel>("SwitchingPeriod")->text().toStdString(), "1 ч 0 мин");
    EXPECT_EQ(window_->SwitchingPeriodTag(), 60);
    EXPECT_EQ(Find<QLabel>("LimitingTemperature")->text().toStdString(), "25 °C");
    EXPECT_EQ(window_->LimitingTemperatureTag(), 25);
    EXPECT_EQ(Find<QLabel>("InternalSensor")->text().toStdString(), "22 °C");
    EXPECT_EQ(Find<QLabel>("ExternalSensor")->text().toStdString(), "27 °C");
    EXPECT_EQ(TextColour("InternalSensor"), QColor(128, 128, 128));
    EXPECT_EQ(TextColour("ExternalSensor"), QColor(255, 0, 0));
    for (const char* name :
         {"SwitchingPeriod", "LimitingTemperature", "InternalSensor", "ExternalSensor"}) {
        EXPECT_TRUE(Find<QLabel>(name)->isVisible()) << name;
    }
    EXPECT_EQ(PanelText(2), "Версия ПО СРК: 0102");
    // Both units count as faults (the mask chooses the first four): seen and heard, once.
    auto* banner = Find<AlarmBanner>("AlarmBanner");
    EXPECT_TRUE(banner->isVisible());
    EXPECT_NE(banner->Text().toStdString().find("Авария: кондиционер 1"), std::string::npos);
    EXPECT_NE(banner->Text().toStdString().find("Авария: кондиционер 2"), std::string::npos);
    EXPECT_EQ(soundCalls_, std::vector<std::string>{"play " + AlarmFile()});

    const std::vector<std::string> events = JournalEvents();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
              (std::vector<std::string>{"Запрос параметров", "Подключение к " + Link(),
                                        "Запуск программы"}));
    const int entry = JournalCount() - 3;
    const std::vector<std::string> states{"Нет связи", "Ошибка",   "Выключен",
                                          "Выключен",  "Выключен", "Выключен",
                                          "Выключен",  "Выключен", "Выключен"};
    for (int n = 1; n <= 9; ++n) {
        EXPECT_EQ(JournalCell(entry, n + 1), states[static_cast<std::size_t>(n - 1)]) << n;
    }
    EXPECT_EQ(JournalCell(entry, 11), "25");
    EXPECT_EQ(JournalCell(entry, 12), "27");
    EXPECT_EQ(Journal().index(entry, 12).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(255, 0, 0));
    EXPECT_EQ(Journal().index(entry, 2).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(255, 0, 0));
    for (int column = 2; column <= 12; ++column) {
        EXPECT_TRUE(JournalCell(entry + 1, column).empty()) << column;
    }
}

TEST_F(MainWindowSimTest, AlarmEndsWithTheFaultAndWithTheConnection) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(WaitForEvents("Запрос параметров", 1));
    EXPECT_TRUE(Find<AlarmBanner>("AlarmBanner")->isVisible());
    // The faults are cleared on the controller; the next cycle ends the alarm.
    ASSERT_EQ(sim_.Command("set 4096 0"), "ok");
    ASSERT_EQ(sim_.Command("set 4105 1"), "ok");
    ASSERT_TRUE(WaitForEvents("Запрос параметров", 2));
    EXPECT_FALSE(Find<AlarmBanner>("AlarmBanner")->isVisible());
    EXPECT_EQ(soundCalls_, (std::vector<std::string>{"play " + AlarmFile(), "stop"}));
    // A new fault, then the disconnect ends it too.
    ASSERT_EQ(sim_.Command("set 4105 255"), "ok");
    ASSERT_TRUE(WaitForEvents("Запрос параметров", 3));
    EXPECT_TRUE(Find<AlarmBanner>("AlarmBanner")->isVisible());
    Find<QPushButton>("BDisconnect")->click();
    ASSERT_TRUE(ServeUntil([this] { return window_->PollingThread() == nullptr; }));
    EXPECT_FALSE(Find<AlarmBanner>("AlarmBanner")->isVisible());
    EXPECT_EQ(soundCalls_, (std::vector<std::string>{"play " + AlarmFile(), "stop",
                                                     "play " + AlarmFile(), "stop"}));
}

// Modbus TCP: the click returns at once, the connection is made off the window's thread, and
// the journal names the link as host:port.
TEST_F(MainWindowSimTest, ConnectsOverModbusTcpWithoutBlockingTheWindow) {
    ASSERT_TRUE(sim_.Start({"--listen", "0", "--speed", "0", "--conditioners", "2"}));
    const std::string link = "127.0.0.1:" + std::to_string(sim_.ListenPort());
    WriteSettingsFile("[Connection]\nCOMPortName=TCP/IP\nHost=127.0.0.1\nTCPPort=" +
                      std::to_string(sim_.ListenPort()) +
                      "\nNetworkMode=0\nRefreshTime=10\nRefreshTimeMeasure=0\n");
    OpenWindow();
    ASSERT_EQ(Find<QComboBox>("CBCOMPortName")->currentText().toStdString(), "TCP/IP");
    Find<QPushButton>("BConnect")->click();
    EXPECT_FALSE(Find<QPushButton>("BConnect")->isEnabled()) << "no second connect meanwhile";
    ASSERT_TRUE(WaitForEvents("Подключение к " + link, 1)) << JournalCell(0, 1);
    ASSERT_TRUE(WaitForEvents("Запрос параметров", 1)) << JournalCell(0, 1);
    EXPECT_NE(window_->PollingThread(), nullptr);
    EXPECT_TRUE(Find<QPushButton>("BDisconnect")->isEnabled());
}

// RTU through a real serial-to-Ethernet gateway (ser2net, raw) in front of the same line: the
// operator sees exactly what the line shows directly, and the link is named host:port.
TEST_F(MainWindowSimTest, ThroughAGatewayTheWindowShowsWhatTheLineShows) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    const auto shown = [this] {
        std::vector<std::string> texts;
        auto* table = Find<QTableWidget>("LVConditioner");
        for (int row = 0; row <= 5; ++row) {
            for (int column = 1; column <= 9; ++column) {
                texts.push_back(table->item(row, column)->text().toStdString());
            }
        }
        for (const char* name :
             {"SwitchingPeriod", "LimitingTemperature", "InternalSensor", "ExternalSensor"}) {
            texts.push_back(Find<QLabel>(name)->text().toStdString());
        }
        texts.push_back(PanelText(2));
        texts.push_back(Find<AlarmBanner>("AlarmBanner")->Text().toStdString());
        return texts;
    };
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(WaitForEvents("Запрос параметров", 1)) << JournalCell(0, 1);
    const std::vector<std::string> onTheLine = shown();
    Find<QPushButton>("BDisconnect")->click();
    ASSERT_TRUE(ServeUntil([this] { return window_->PollingThread() == nullptr; }));

    Ser2netProcess gateway;
    ASSERT_TRUE(gateway.Start(Link(), Ser2netProcess::smRaw));
    auto* ports = Find<QComboBox>("CBCOMPortName");
    ports->setCurrentIndex(ports->findText("TCP/IP"));
    auto* mode = Find<QComboBox>("CBNetworkMode");
    mode->setCurrentIndex(mode->findText("RTU через шлюз"));
    Find<QLineEdit>("EHost")->setText("127.0.0.1");
    Find<QLineEdit>("EPort")->setText(QString::number(gateway.Port()));
    Find<QPushButton>("BConnect")->click();
    const std::string link = "127.0.0.1:" + std::to_string(gateway.Port());
    ASSERT_TRUE(WaitForEvents("Подключение к " + link, 1)) << JournalCell(0, 1);
    ASSERT_TRUE(WaitForEvents("Запрос параметров", 2)) << JournalCell(0, 1);
    EXPECT_EQ(shown(), onTheLine);
}

TEST_F(MainWindowSimTest, DisconnectClearsEverything) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(WaitForEvents("Запрос параметров", 1));
    Find<QPushButton>("BDisconnect")->click();
    ASSERT_TRUE(ServeUntil([this] { return window_->PollingThread() == nullptr; }));
    EXPECT_EQ(JournalCell(0, 1), "Отключение от " + Link());
    for (const char* name :
         {"SwitchingPeriod", "LimitingTemperature", "InternalSensor", "ExternalSensor"}) {
        EXPECT_FALSE(Find<QLabel>(name)->isVisible()) << name;
        EXPECT_TRUE(Find<QLabel>(name)->text().isEmpty()) << name;
    }
    auto* table = Find<QTableWidget>("LVConditioner");
    for (int row = 0; row < 7; ++row) {
        EXPECT_FALSE(table->item(row, 0)->text().isEmpty());
        for (int column = 1; column <= 9; ++column) {
            EXPECT_TRUE(table->item(row, column)->text().isEmpty()) << row << "," << column;
        }
    }
    EXPECT_EQ(PanelText(2), "");
    EXPECT_TRUE(Find<QPushButton>("BConnect")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("BDisconnect")->isEnabled());
    EXPECT_TRUE(Find("GroupBox1")->isEnabled());
    EXPECT_FALSE(Find<QAction>("MIParam")->isEnabled());
}

TEST_F(MainWindowSimTest, ControllerThatGoesAwayAndComesBack) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(WaitForEvents("Запрос параметров", 1));
    ExpectStale(false);
    sim_.Stop();
    ASSERT_TRUE(WaitForEvents("Потеря связи с " + Link(), 1)) << JournalCell(0, 1);
    // The values stay, marked old, and the status bar says since when, in red.
    EXPECT_TRUE(LinkSays("Данные от ")) << LinkText();
    EXPECT_EQ(TextColour("StatusPanelLink"), QColor(255, 0, 0));
    ExpectStale(true);
    const int lost = 0;
    EXPECT_EQ(JournalCell(lost, 1), "Потеря связи с " + Link());
    EXPECT_EQ(Journal().index(lost, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor(255, 0, 0));

    ASSERT_NO_FATAL_FAILURE(StartSim());
    ASSERT_TRUE(WaitForEvents("Подключение к " + Link(), 2)) << JournalCell(0, 1);
    ASSERT_TRUE(WaitForEvents("Запрос параметров", 2)) << JournalCell(0, 1);
    EXPECT_EQ(JournalCell(0, 1), "Запрос параметров");
    ExpectStale(false);
    EXPECT_TRUE(LinkSays("Последний опрос: ")) << LinkText();
    EXPECT_NE(TextColour("StatusPanelLink"), QColor(255, 0, 0));
    // Still connected: the window does not leave that state on its own.
    EXPECT_NE(window_->PollingThread(), nullptr);
    EXPECT_TRUE(Find<QPushButton>("BDisconnect")->isEnabled());
}

// A controller that stops answering, then answers again; meanwhile the bus monitor shows every
// frame, a garbled reply as a CRC error and the silence as time-outs.
TEST_F(MainWindowSimTest, SilenceMarksValuesOldAndTheBusMonitorShowsTheFrames) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    OpenWindow();
    auto* pages = Find<QTabWidget>("PageControl1");
    // The last page, built when it is first shown.
    EXPECT_EQ(window_->findChild<BusMonitorPage*>(), nullptr);
    EXPECT_EQ(pages->tabText(pages->count() - 1).toStdString(), "Обмен");
    pages->setCurrentIndex(pages->count() - 1);
    auto* monitor = window_->findChild<BusMonitorPage*>();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isVisible());
    Find<QPushButton>("BConnect")->click();
    ASSERT_NE(window_->PollingThread(), nullptr) << JournalCell(0, 1);
    ASSERT_TRUE(WaitForEvents("Запрос параметров", 1));
    ExpectStale(false);
    EXPECT_TRUE(LinkSays("Последний опрос: ")) << LinkText();

    // The first read of a cycle: register 8, the number of air conditioners (2).
    const BusMonitorModel& lines = monitor->Model();
    ASSERT_TRUE(ServeUntil([&lines] { return lines.rowCount() >= 4; }));
    EXPECT_EQ(BusMonitorBytesText(lines.Line(0).Bytes), "01 03 00 08 00 01 05 C8");
    EXPECT_EQ(BusMonitorDirectionText(lines.Line(0).Sent), "передано");
    EXPECT_EQ(BusMonitorBytesText(lines.Line(1).Bytes), "01 03 02 00 02 39 85");
    EXPECT_EQ(BusMonitorDirectionText(lines.Line(1).Sent), "принято");
    EXPECT_EQ(lines.Line(1).Result, "успешно");
    EXPECT_EQ(BusMonitorBytesText(lines.Line(2).Bytes), "01 03 00 0A 00 01 A4 08");

    const auto anyResult = [&lines](const std::string& result) {
        for (int row = 0; row < lines.rowCount(); ++row) {
            if (lines.Line(row).Result == result) {
                return true;
            }
        }
        return false;
    };
    ASSERT_EQ(sim_.Command("garble on"), "ok");
    ASSERT_TRUE(ServeUntil([&] { return anyResult("ошибка CRC"); }));
    ASSERT_EQ(sim_.Command("garble off"), "ok");

    const std::size_t failed = CountEvents("Ошибка запроса параметров");
    ASSERT_EQ(sim_.Command("silent on"), "ok");
    ASSERT_TRUE(WaitForEvents("Ошибка запроса параметров", failed + 1)) << JournalCell(0, 1);
    ExpectStale(true);
    EXPECT_TRUE(LinkSays("Данные от ")) << LinkText();
    EXPECT_NE(TextColour("StatusPanelLink"), QColor(255, 0, 0)) << "the port is still there";
    EXPECT_TRUE(ServeUntil([&] { return anyResult("тайм-аут: нет ответа"); }));

    ASSERT_EQ(sim_.Command("silent off"), "ok");
    const std::size_t good = CountEvents("Запрос параметров");
    ASSERT_TRUE(WaitForEvents("Запрос параметров", good + 1)) << JournalCell(0, 1);
    ExpectStale(false);
    EXPECT_TRUE(LinkSays("Последний опрос: ")) << LinkText();
}

// The page "История": the chart shows the simulator's temperatures and the limit after a few
// cycles, "Очистить журнал" leaves the history alone, and a window opened again starts a fresh
// journal list while its history shows the first run.
class MainWindowHistorySimTest : public MainWindowSimTest {
protected:
    static constexpr int HistoryTab = 2;

    // Shows the page and reads the last hour until it holds `rows` entries at least (the store
    // writes on a thread of its own, a moment after the list).
    bool ShowHistory(int rows) {
        // The page is built when it is first shown.
        auto* pages = Find<QTabWidget>("PageControl1");
        pages->setCurrentIndex(HistoryTab);
        auto* page = Find<HistoryPage>("HistoryPage");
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
    QAbstractItemModel& History() const { return *Find<QTableView>("LVHistory")->model(); }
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
        for (QAbstractSeries* series : Find<QChartView>("HistoryChart")->chart()->series()) {
            if (series->name() == name) {
                for (const QPointF& point : static_cast<QXYSeries*>(series)->points()) {
                    values.push_back(point.y());
                }
            }
        }
        return values;
    }
};

TEST_F(MainWindowHistorySimTest, HistoryOutlivesClearingAndRestart) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    ASSERT_NO_FATAL_FAILURE(Connect());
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

// Why a cycle failed, beside the fixed texts: the event cell's tooltip, the link's panel and the
// store, for each cause the simulator makes.
struct TFailedCycleCase {
    const char* Name;
    std::string Command;
    std::string Note;
    TIOFailureCause Cause;
};

// One program and one simulator a case, so that the cases share out among the test shards.
class FailedCycleSimTest : public MainWindowSimTest,
                           public ::testing::WithParamInterface<TFailedCycleCase> {};

TEST_P(FailedCycleSimTest, ShowsItsFirstFailedRegisterAndWhy) {
    const TFailedCycleCase& c = GetParam();
    StartSim();
    Connect();
    ASSERT_TRUE(WaitForEvents("Запрос параметров", 1));
    ASSERT_EQ(sim_.Command(c.Command), "ok");
    ASSERT_TRUE(WaitForEvents("Ошибка запроса параметров", 1));
    const QModelIndex event = Journal().index(0, 1);
    EXPECT_EQ(Journal().data(event).toString().toStdString(), "Ошибка запроса параметров");
    EXPECT_EQ(Journal().data(event, Qt::ToolTipRole).toString().toStdString(), c.Note);
    // The panel's text as far as it fits, all of it in its tooltip.
    const auto* link = Find<QLabel>("StatusPanelLink");
    EXPECT_NE(link->toolTip().toStdString().find(c.Note), std::string::npos);
    EXPECT_NE(LinkText().find("сбой: "), std::string::npos) << LinkText();
    window_.reset(); // the store is written out
    sim_.Stop();
    const auto stored = TJournalDatabase(StorePath(), TJournalDatabase::ReadOnly)
                            .Entries(0, std::time(nullptr) + 1, TJournalOrder::NewestFirst);
    const auto failed = std::find_if(stored.begin(), stored.end(), [](const auto& entry) {
        return entry.Kind == jeRequestFailed;
    });
    ASSERT_NE(failed, stored.end());
    ASSERT_TRUE(failed->Failure.has_value());
    EXPECT_EQ(failed->Failure->Failure.Cause, c.Cause);
    EXPECT_EQ(CycleFailureNote(*failed->Failure), c.Note);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedCycleSimTest,
    ::testing::Values(
        TFailedCycleCase{"NoReply", "silent on", "сбой: нет ответа, регистр 8", fcNoReply},
        TFailedCycleCase{"CrcError", "garble on", "сбой: ошибка CRC, регистр 8", fcCrcError},
        TFailedCycleCase{"Exception", "exception 40 2",
                         "сбой: исключение 02 «Недопустимый адрес данных», регистр 40",
                         fcException}),
    [](const ::testing::TestParamInfo<TFailedCycleCase>& param) { return param.param.Name; });

} // namespace
} // namespace korvinta::test
