// The page "История" over a journal store the test fills itself (offscreen): the span choice,
// the table newest first with the journal list's texts and colours, the filter by event, saving,
// a table of many pages read as it is scrolled, entries stored while it is shown, an empty store,
// a store not made yet, unreadable or locked, and a page closed while it reads.

#include "gui/HistoryPage.h"

#include "app/HistoryQuery.h"
#include "app/HistoryWindow.h"
#include "app/JournalDatabase.h"
#include "app/StoredEntries.h"
#include "app/StoredJournalEntry.h"
#include "gui/HistoryChart.h"
#include "gui/HistoryModel.h"
#include "gui/JournalModel.h"
#include "gui/JournalSaver.h"
#include "gui/ModuleFolder.h"
#include "gui/SpreadsheetQuery.h"
#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include "TopLevel.h"
#include "WindowFixture.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace korvinta::test {
namespace {

// Times are in seconds since the epoch, so Day is 86400.
constexpr std::time_t Minute = 60;
constexpr std::time_t Hour = 60 * Minute;
constexpr std::time_t Day = 24 * Hour;

// A cycle of two air conditioners, the first on, the second without link; `sensor` on the
// external sensor, which the journal shows (sensor mode 0), limit 25 °C.
TSRCParams Cycle(std::int16_t sensor, bool fault = false) {
    // Conditioners are indexed from 1 here; `fault` puts 255 in the second one's state in place of
    // 0.
    TSRCParams params;
    params.ConditionerCount = 2;
    params.LimitTemperature = 25;
    params.InternalTemperature = 21;
    params.ExternalTemperature = sensor;
    params.Conditioners[1].UnitState = 1;
    params.Conditioners[2].UnitState = fault ? 255 : 0;
    return params;
}

// The page alone, without a window; the fixture's folder and event loop helpers.
class HistoryPageTest : public WindowTest {
protected:
    // The page and any reading it runs are destroyed before WindowTest's own teardown.
    void TearDown() override {
        page_.reset();
        WindowTest::TearDown();
    }

    // Stores an entry as the window does, and adds it to a journal list for comparison.
    void Store(std::time_t when, const TJournalEvent& event, const TSRCParams* params = nullptr) {
        // list_ receives the same entry, so its cells serve as the expected values for the page's
        // table.
        list_.Add(when, event, params);
        TJournal journal;
        journal.Add(when, event, params);
        // A temporary database, opened read-write for this one insert and destroyed at the end of
        // the statement, so the test does not hold the store open while the page reads it.
        TJournalDatabase(StorePath(), TJournalDatabase::ReadWrite)
            .Insert(StoredJournalEntry(journal, 0, params));
    }

    // Opens the page and waits for its first reading.
    void Open() {
        page_ = std::make_unique<HistoryPage>(StorePath());
        saver_ = page_->findChild<JournalSaver*>();
        ASSERT_NE(saver_, nullptr);
        // Gives the saver's query /bin/false, a command that only fails, so no real program is
        // started from the tests.
        saver_->Query().SetCommand(QStringLiteral("/bin/false"), {});
        page_->resize(1000, 700);
        page_->show();
        ASSERT_TRUE(WaitLoaded());
    }
    bool WaitLoaded() {
        // The page reads in the background, so the event loop is served for up to 30 s until
        // Loading is false.
        return ServeUntil([this] { return !page_->Loading(); }, std::chrono::seconds(30));
    }

    template <class T = QWidget> T* Child(const char* name) const {
        T* widget = page_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Picks an entry by its text, asserting that it exists, then waits for the reading the change
    // starts.
    void Choose(const char* combo, const QString& text) {
        auto* box = Child<QComboBox>(combo);
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        ASSERT_TRUE(WaitLoaded());
    }

    QTableView& View() const { return *Child<QTableView>("LVHistory"); }
    QAbstractItemModel& Table() const { return *View().model(); }
    std::string Cell(int row, int column) const {
        return Table().index(row, column).data().toString().toStdString();
    }
    std::vector<std::string> Events() const {
        std::vector<std::string> events;
        for (int row = 0; row < Table().rowCount(); ++row) {
            events.push_back(Cell(row, JournalEventColumn));
        }
        return events;
    }
    std::string State() const { return Child<QLabel>("LHistoryState")->text().toStdString(); }

    QChart& Chart() const { return *Child<QChartView>("HistoryChart")->chart(); }
    // The points of every piece of one quantity's line, in order.
    std::vector<QPointF> Points(const QString& name) const {
        std::vector<QPointF> points;
        for (QAbstractSeries* series : Chart().series()) {
            if (series->name() == name) {
                // Every series looked at here is treated as an XY series, which the static_cast
                // requires.
                const auto* xy = static_cast<QXYSeries*>(series);
                for (const QPointF& point : xy->points()) {
                    points.push_back(point);
                }
            }
        }
        return points;
    }

    JournalModel list_;
    std::unique_ptr<HistoryPage> page_;
    JournalSaver* saver_ = nullptr;
};

TEST_F(HistoryPageTest, SpanChoiceChoosesTheEntries) {
    // Entries at 12 days, 3 days, 5 hours and 30 minutes ago, placed to fall into different spans.
    const std::time_t now = QDateTime::currentSecsSinceEpoch();
    const TSRCParams cycle = Cycle(20);
    Store(now - 12 * Day, JournalEvent(jeRequest), &cycle);
    Store(now - 3 * Day, JournalEvent(jeRequest), &cycle);
    Store(now - 5 * Hour, JournalEvent(jeRequest), &cycle);
    Store(now - 30 * Minute, JournalEvent(jeRequest), &cycle);
    ASSERT_NO_FATAL_FAILURE(Open());

    EXPECT_EQ(Child<QComboBox>("CBHistorySpan")->currentText().toStdString(), "Последние сутки");
    // The default last day holds the 5-hour and 30-minute entries.
    EXPECT_EQ(Table().rowCount(), 2);
    // The date fields are enabled only for "Период".
    EXPECT_FALSE(Child("DEHistoryFrom")->isEnabled());
    struct Case {
        QString span;
        int rows;
    };
    // Last hour keeps only the 30-minute entry, last week adds the 3-day one but not the 12-day
    // one, and last day goes back to 2.
    for (const Case& c :
         {Case{QStringLiteral("Последний час"), 1}, Case{QStringLiteral("Последняя неделя"), 3},
          Case{QStringLiteral("Последние сутки"), 2}}) {
        ASSERT_NO_FATAL_FAILURE(Choose("CBHistorySpan", c.span));
        EXPECT_EQ(Table().rowCount(), c.rows) << c.span.toStdString();
        // Each request in the span gives one internal-sensor point.
        EXPECT_EQ(Points(HistoryChart::InternalName).size(), static_cast<std::size_t>(c.rows))
            << c.span.toStdString();
        EXPECT_EQ(State(), "Записей: " + std::to_string(c.rows));
    }

    // Two dates: whole days, both included.
    ASSERT_NO_FATAL_FAILURE(Choose("CBHistorySpan", QStringLiteral("Период")));
    auto* from = Child<QDateEdit>("DEHistoryFrom");
    auto* to = Child<QDateEdit>("DEHistoryTo");
    EXPECT_TRUE(from->isEnabled());
    EXPECT_TRUE(to->isEnabled());
    const QDate twelveDaysAgo = QDateTime::fromSecsSinceEpoch(now - 12 * Day).date();
    const QDate threeDaysAgo = QDateTime::fromSecsSinceEpoch(now - 3 * Day).date();
    // From 12 days ago to 3 days ago includes both of those entries, so 2 rows.
    to->setDate(threeDaysAgo);
    from->setDate(twelveDaysAgo);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Table().rowCount(), 2);
    // A "from" date one day after "to" is refused with a message.
    from->setDate(threeDaysAgo.addDays(1));
    EXPECT_EQ(State(), "Дата «с» позже даты «по».");
}

TEST_F(HistoryPageTest, TableIsNewestFirstWithTheJournalsTextsAndColours) {
    const std::time_t now = QDateTime::currentSecsSinceEpoch();
    const TSRCParams cool = Cycle(20);
    const TSRCParams hot = Cycle(30, true);
    Store(now - 50 * Minute, JournalEvent(jeStart));
    Store(now - 40 * Minute, JournalEvent(jeConnectFailed, "/dev/ttyUSB0"));
    Store(now - 30 * Minute, JournalEvent(jeRequest), &cool);
    Store(now - 20 * Minute, JournalEvent(jeRequest), &hot);
    ASSERT_NO_FATAL_FAILURE(Open());

    ASSERT_EQ(Table().rowCount(), 4);
    // Newest first: the two requests at 20 and 30 minutes, then the failure at 40, then the start
    // at 50.
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"Запрос параметров", "Запрос параметров",
                                        "Ошибка подключения к /dev/ttyUSB0", "Запуск программы"}));
    // Every cell as the journal list shows the same entries: text, alignment, colours, captions.
    ASSERT_EQ(Table().columnCount(), list_.columnCount());
    for (int column = 0; column < list_.columnCount(); ++column) {
        EXPECT_EQ(Table().headerData(column, Qt::Horizontal),
                  list_.headerData(column, Qt::Horizontal, Qt::DisplayRole));
        for (int row = 0; row < list_.rowCount(); ++row) {
            for (const int role : {int(Qt::DisplayRole), int(Qt::TextAlignmentRole),
                                   int(Qt::BackgroundRole), int(Qt::ForegroundRole)}) {
                EXPECT_EQ(Table().index(row, column).data(role),
                          list_.index(row, column).data(role))
                    << row << " " << column << " " << role;
            }
        }
    }
    // The colours that matter, spelled out.
    const auto colour = [this](int row, int column, int role) {
        return Table().index(row, column).data(role).value<QBrush>().color();
    };
    // Row 0 is the hot cycle: limit 25 and sensor 30, shown in red, while row 1's 20 has no
    // colour.
    EXPECT_EQ(Cell(0, 11), "25");
    EXPECT_EQ(Cell(0, 12), "30");
    EXPECT_EQ(colour(0, 12, Qt::ForegroundRole), QColor(255, 0, 0));
    EXPECT_EQ(Cell(0, 3), "Нет связи");
    EXPECT_EQ(colour(0, 3, Qt::ForegroundRole), QColor(255, 0, 0));
    // Row 2, the connection failure, has a red background in column 1.
    EXPECT_EQ(colour(2, 1, Qt::BackgroundRole), QColor(255, 0, 0));
    EXPECT_FALSE(Table().index(1, 12).data(Qt::ForegroundRole).isValid());

    // The chart: both sensors and the limit at each good cycle, the fault marked.
    const auto time = [](std::time_t when) { return static_cast<qreal>(when) * 1000; };
    EXPECT_EQ(Points(HistoryChart::ExternalName),
              (std::vector<QPointF>{{time(now - 30 * Minute), 20}, {time(now - 20 * Minute), 30}}));
    EXPECT_EQ(Points(HistoryChart::InternalName),
              (std::vector<QPointF>{{time(now - 30 * Minute), 21}, {time(now - 20 * Minute), 21}}));
    EXPECT_EQ(Points(HistoryChart::LimitName),
              (std::vector<QPointF>{{time(now - 30 * Minute), 25}, {time(now - 20 * Minute), 25}}));
    // A fault point appears only at the hot cycle, 20 minutes ago, at its sensor value of 30.
    EXPECT_EQ(Points(HistoryChart::FaultName),
              (std::vector<QPointF>{{time(now - 20 * Minute), 30}}));
}

TEST_F(HistoryPageTest, FilterByEventAndSaveWhatIsShown) {
    const std::time_t now = QDateTime::currentSecsSinceEpoch();
    const TSRCParams cycle = Cycle(20);
    Store(now - 50 * Minute, JournalEvent(jeStart));
    Store(now - 40 * Minute, JournalEvent(jeRequest), &cycle);
    Store(now - 30 * Minute, JournalEvent(jePortLost, "/dev/ttyUSB0"));
    Store(now - 20 * Minute, JournalEvent(jeRequest), &cycle);
    // An event with its own text, which becomes its own filter item.
    Store(now - 10 * Minute, TJournalEvent{jeOther, "Восстановление связи с /dev/ttyUSB0", {}});
    ASSERT_NO_FATAL_FAILURE(Open());

    auto* filter = Child<QComboBox>("CBHistoryEvent");
    QStringList items;
    for (int i = 0; i < filter->count(); ++i) {
        items << filter->itemText(i);
    }
    // "Все события" first, then each distinct event text once in sorted order: the two requests
    // give a single item.
    EXPECT_EQ(items, (QStringList{"Все события", "Восстановление связи с /dev/ttyUSB0",
                                  "Запрос параметров", "Запуск программы",
                                  "Потеря связи с /dev/ttyUSB0"}));
    filter->setCurrentIndex(filter->findText(QStringLiteral("Запрос параметров")));
    // The change starts a new reading at once, and the state says so until it ends.
    EXPECT_EQ(State(), "Загрузка…");
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Events(), (std::vector<std::string>{"Запрос параметров", "Запрос параметров"}));
    // The first filtered row is list_'s row 1, the request 20 minutes ago, since list_'s row 0 is
    // the recovery 10 minutes ago.
    EXPECT_EQ(Cell(0, 0), list_.index(1, 0).data().toString().toStdString());
    // Two of the five stored entries are shown.
    EXPECT_EQ(State(), "Записей: 2 из 5");

    // The choice stays over a refresh.
    Child<QPushButton>("BHistoryRefresh")->click();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(filter->currentText().toStdString(), "Запрос параметров");
    EXPECT_EQ(Table().rowCount(), 2);

    // "Сохранить" writes the rows shown, through the journal's own dialog and writer.
    QSignalSpy finished(saver_, &JournalSaver::Finished);
    auto* save = Child<QPushButton>("BHistorySave");
    ASSERT_TRUE(save->isEnabled());
    save->click();
    // The file dialog is modal, so WaitForWindow waits for it to appear.
    auto* dialog = WaitForWindow<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    const std::filesystem::path file = folder_.Path() / "history.csv";
    dialog->selectNameFilter(JournalSaver::TextFilter);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(file.string()));
    QTest::keyClick(name, Qt::Key_Return);
    // The signal may already have come while the dialog closed, so the count is checked before
    // waiting.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    EXPECT_TRUE(finished.front().front().toBool());
    const std::string bytes = ReadFileText(file);
    // The captions and the two requests, no other event.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3);
    // Row 1's time is followed by the field separator.
    EXPECT_NE(bytes.find(Cell(1, 0) + ";"), std::string::npos);
    EXPECT_EQ(bytes.find("\xCF\xEE\xF2\xE5\xF0\xFF"), std::string::npos); // "Потеря"
}

TEST_F(HistoryPageTest, ChartZoomsPansAndResets) {
    const std::time_t now = QDateTime::currentSecsSinceEpoch();
    // 60 requests a minute apart over the last hour, with the sensor cycling through 15 to 24.
    for (int i = 0; i < 60; ++i) {
        const TSRCParams cycle = Cycle(static_cast<std::int16_t>(15 + i % 10));
        Store(now - Hour + 60 * i, JournalEvent(jeRequest), &cycle);
    }
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Choose("CBHistorySpan", QStringLiteral("Последний час")));
    auto* view = Child<QChartView>("HistoryChart");
    // The first horizontal axis is a time axis.
    const auto* time = qobject_cast<QDateTimeAxis*>(Chart().axes(Qt::Horizontal).value(0));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->titleText().toStdString(), "Время");
    EXPECT_EQ(Chart().axes(Qt::Vertical).value(0)->titleText().toStdString(), "Температура, °C");
    const auto span = [time] { return time->min().secsTo(time->max()); };
    const QDateTime from = time->min();
    // The whole span is the hour, 3600 s, within a second.
    EXPECT_NEAR(span(), Hour, 1);

    // The wheel zooms in about the mouse.
    const QPoint middle = view->viewport()->rect().center();
    // An angle delta of 120 is one wheel notch.
    QWheelEvent wheel(middle, view->viewport()->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    // One notch brings the span under 3240 s, nine tenths of the hour, and moves its start later.
    EXPECT_LT(span(), Hour * 9 / 10);
    EXPECT_GT(time->min(), from);
    // The arrow keys pan: the span keeps its length and moves.
    const qint64 zoomed = span();
    const QDateTime before = time->min();
    // Left moves the view earlier in time without changing its length.
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_LT(time->min(), before);
    EXPECT_NEAR(span(), zoomed, 1);
    // "Сбросить масштаб" brings back the whole span.
    Child<QPushButton>("BHistoryResetZoom")->click();
    EXPECT_EQ(time->min(), from);
    EXPECT_NEAR(span(), Hour, 1);
}

TEST_F(HistoryPageTest, EmptyStoreShowsNothingAndCannotBeSaved) {
    // Creates an empty store on disk, so it exists but holds no entries.
    TJournalDatabase(StorePath(), TJournalDatabase::ReadWrite);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Table().rowCount(), 0);
    EXPECT_EQ(State(), "Записей: 0");
    EXPECT_FALSE(Child("BHistorySave")->isEnabled());
    EXPECT_EQ(Chart().title().toStdString(), "Нет измерений за выбранный период");
    EXPECT_TRUE(Points(HistoryChart::InternalName).empty());
    // Only "Все события" remains, since there are no events.
    EXPECT_EQ(Child<QComboBox>("CBHistoryEvent")->count(), 1);
}

TEST_F(HistoryPageTest, WithoutTheChartModuleTheTableStaysAndTheReasonIsTold) {
    const std::time_t now = QDateTime::currentSecsSinceEpoch();
    const TSRCParams cycle = Cycle(20);
    Store(now - 30 * Minute, JournalEvent(jeRequest), &cycle);
    // Modules are looked for in a folder that holds no chart module, for the life of this object.
    const test::ScopedModuleFolder notInstalled(StorePath().parent_path());
    ASSERT_NO_FATAL_FAILURE(Open());

    EXPECT_EQ(page_->findChild<QChartView*>(), nullptr);
    EXPECT_FALSE(Child("BHistoryResetZoom")->isEnabled());
    const std::string fault = Child<QLabel>("LHistoryChartFault")->text().toStdString();
    EXPECT_NE(fault.find("График недоступен"), std::string::npos) << fault;
    // The message names the module file that could not be loaded.
    EXPECT_NE(fault.find("korvinta-chart.so"), std::string::npos) << fault;
    EXPECT_EQ(Table().rowCount(), 1);
    EXPECT_EQ(State(), "Записей: 1");
}

TEST_F(HistoryPageTest, MissingOrUnreadableStoreIsToldInRussian) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(State(),
              "История пуста: журнал на диске ещё не создан (" + StorePath().string() + ").");
    EXPECT_EQ(Table().rowCount(), 0);
    // Reading never creates the store.
    EXPECT_FALSE(std::filesystem::exists(StorePath()));

    // A folder, then 4096 bytes of 'x', put where the store file should be; neither can be read as
    // a store.
    for (const auto& make : std::vector<std::function<void()>>{
             [this] { std::filesystem::create_directory(StorePath()); },
             [this] { std::ofstream(StorePath()) << std::string(4096, 'x'); }}) {
        // Clears what the previous case left, then recreates the parent folder.
        std::filesystem::remove_all(StorePath());
        std::filesystem::create_directories(StorePath().parent_path());
        make();
        Child<QPushButton>("BHistoryRefresh")->click();
        ASSERT_TRUE(WaitLoaded());
        EXPECT_EQ(State().rfind("Не удалось прочитать историю: " + StorePath().string() + ": ", 0),
                  0u)
            << State();
        EXPECT_FALSE(Child("BHistorySave")->isEnabled());
    }
}

TEST_F(HistoryPageTest, ANewerRequestSupersedesAnOlderOne) {
    const std::time_t now = QDateTime::currentSecsSinceEpoch();
    const TSRCParams cycle = Cycle(20);
    Store(now - 3 * Day, JournalEvent(jeRequest), &cycle);
    Store(now - 30 * Minute, JournalEvent(jeRequest), &cycle);
    ASSERT_NO_FATAL_FAILURE(Open());
    // Connected after Open, so the first reading is not counted.
    QSignalSpy loaded(page_.get(), &HistoryPage::Loaded);
    // Both asked before either is read: only the last is shown.
    auto* span = Child<QComboBox>("CBHistorySpan");
    span->setCurrentIndex(span->findText(QStringLiteral("Последний час")));
    EXPECT_TRUE(page_->Loading());
    EXPECT_EQ(State(), "Загрузка…");
    span->setCurrentIndex(span->findText(QStringLiteral("Последняя неделя")));
    ASSERT_TRUE(WaitLoaded());
    // Any late result of the first would arrive within this.
    ServeUntil([] { return false; }, std::chrono::milliseconds(300));
    // Two requests were made, but only one reading is reported.
    EXPECT_EQ(loaded.count(), 1);
    // The week holds the 3-day and 30-minute entries.
    EXPECT_EQ(Table().rowCount(), 2);
}

TEST_F(HistoryPageTest, APageClosedWhileReadingGoesQuietly) {
    const std::time_t now = QDateTime::currentSecsSinceEpoch();
    std::vector<TStoredJournalEntry> entries;
    TJournal journal;
    const TSRCParams cycle = Cycle(20);
    // 20000 entries 20 s apart from 6 days ago span about 4.6 days, all within the last week.
    for (int i = 0; i < 20000; ++i) {
        journal.Add(now - 6 * Day + 20 * i, JournalEvent(jeRequest), &cycle);
        entries.push_back(StoredJournalEntry(journal, 0, &cycle));
    }
    TJournalDatabase(StorePath(), TJournalDatabase::ReadWrite).InsertAll(entries);
    page_ = std::make_unique<HistoryPage>(StorePath());
    page_->show();
    // Sets the span by index, which starts a long reading in the background.
    Child<QComboBox>("CBHistorySpan")->setCurrentIndex(HistoryPage::LastWeek);
    ASSERT_TRUE(page_->Loading());
    // Destroys the page while it is still reading.
    page_.reset();
    // The reading thread stops and its result is dropped; nothing is left to crash on, and the
    // store is not left locked: a new page reads it all.
    ServeUntil([] { return false; }, std::chrono::milliseconds(300));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Choose("CBHistorySpan", QStringLiteral("Последняя неделя")));
    // The new page reads all 20000 entries from the store.
    EXPECT_EQ(Table().rowCount(), 20000);
}

// Stores `count` requests a minute apart, the newest a minute ago; their time texts newest first.
std::vector<std::string> StoreRequests(const std::filesystem::path& store, int count) {
    const std::time_t now = QDateTime::currentSecsSinceEpoch();
    const TSRCParams cycle = Cycle(20);
    std::vector<TStoredJournalEntry> entries;
    TJournal journal;
    for (int i = count; i > 0; --i) {
        journal.Add(now - 60 * i, JournalEvent(jeRequest), &cycle);
        entries.push_back(StoredJournalEntry(journal, 0, &cycle));
    }
    TJournalDatabase(store, TJournalDatabase::ReadWrite).InsertAll(entries);
    std::vector<std::string> texts;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        texts.push_back(entry->TimeText);
    }
    return texts;
}

TEST_F(HistoryPageTest, ALongTableReadsItsRowsAsTheyAreShown) {
    // Three full pages plus ten rows, so the last page is a partial one.
    constexpr int Count = 3 * static_cast<int>(THistoryWindow::PageSize) + 10;
    const std::vector<std::string> times = StoreRequests(StorePath(), Count);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Table().rowCount(), Count);
    EXPECT_EQ(State(), "Записей: " + std::to_string(Count));
    // The first page came with the span; the last one is not read until it is shown.
    EXPECT_EQ(Cell(0, JournalTimeColumn), times.front());
    // A row not yet read has no data.
    EXPECT_FALSE(Table().index(Count - 1, JournalTimeColumn).data().isValid());
    View().scrollToBottom();
    ASSERT_TRUE(ServeUntil([this] { return !Cell(Count - 1, JournalTimeColumn).empty(); },
                           std::chrono::seconds(30)));
    EXPECT_EQ(Cell(Count - 1, JournalTimeColumn), times.back());
    // Each page where it belongs.
    for (const int row : {255, 256, 511, 512, Count - 11}) {
        const auto at = static_cast<std::size_t>(row);
        ASSERT_TRUE(ServeUntil([&] { return !Cell(row, JournalTimeColumn).empty(); },
                               std::chrono::seconds(30)));
        EXPECT_EQ(Cell(row, JournalTimeColumn), times[at]) << row;
    }
}

TEST_F(HistoryPageTest, EntriesStoredWhileShownWaitForARefresh) {
    StoreRequests(StorePath(), 300);
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string newest = Cell(0, JournalTimeColumn);
    const TSRCParams cycle = Cycle(20);
    // An entry stored after the page has read its table.
    Store(QDateTime::currentSecsSinceEpoch(), JournalEvent(jeRequest), &cycle);
    View().scrollToBottom();
    ASSERT_TRUE(ServeUntil([this] { return !Cell(299, JournalTimeColumn).empty(); },
                           std::chrono::seconds(30)));
    // Scrolling reads pages of the table as it was fixed at opening, so neither the row count nor
    // the newest row changes.
    EXPECT_EQ(Table().rowCount(), 300);
    EXPECT_EQ(Cell(0, JournalTimeColumn), newest);
    Child<QPushButton>("BHistoryRefresh")->click();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Table().rowCount(), 301);
    EXPECT_EQ(State(), "Записей: 301");
}

// Another program holding the store for itself: told with the system's reason, nothing to save;
// read once it is free.
TEST_F(HistoryPageTest, ALockedStoreIsToldAndReadOnceFree) {
    StoreRequests(StorePath(), 600);
    // While this lock is held, the store cannot be read; an empty Error means the lock was taken.
    TStoreLock lock(StorePath());
    ASSERT_EQ(lock.Error(), "");
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(State().rfind("Не удалось прочитать историю: " + StorePath().string() + ": ", 0), 0u)
        << State();
    // The system's reason, which mentions the lock, is part of the message.
    EXPECT_NE(State().find("locked"), std::string::npos) << State();
    EXPECT_FALSE(Child("BHistorySave")->isEnabled());
    EXPECT_EQ(Table().rowCount(), 0);
    lock.Release();
    Child<QPushButton>("BHistoryRefresh")->click();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Table().rowCount(), 600);
}

// A page that cannot be read (here: the window of one store over another, shorter one) is told
// once, and the rows read before stay.
TEST_F(HistoryPageTest, APageThatCannotBeReadIsToldOnce) {
    StoreRequests(StorePath(), 600);
    const std::filesystem::path shorter = folder_.Path() / "shorter.sqlite3";
    StoreRequests(shorter, 10);
    // The table of the 600-entry store; the model then reads its pages from the 10-entry store.
    const THistory history =
        ReadHistory(StorePath(), 0, QDateTime::currentSecsSinceEpoch() + 1, 10, {});
    HistoryModel model;
    QSignalSpy failed(&model, &HistoryModel::ReadFailed);
    // The reader's store has fewer entries than the table, so reading later pages fails.
    model.Show(std::make_shared<THistoryReader>(shorter), history.Table);
    ASSERT_EQ(model.rowCount(), 600);
    // Row 0 came with the table, and rows 300 and 599 still need reading.
    EXPECT_TRUE(model.index(0, JournalTimeColumn).data().isValid());
    for (const int row : {599, 300}) {
        EXPECT_FALSE(model.index(row, JournalTimeColumn).data().isValid());
    }
    ASSERT_TRUE(ServeUntil([&] { return !model.Reading(); }, std::chrono::seconds(30)));
    // Exactly one failure, however many rows are still missing.
    ASSERT_EQ(failed.count(), 1);
    EXPECT_NE(failed.front().front().toString().toStdString().find(
                  "журнал на диске заменён другим во время просмотра"),
              std::string::npos);
    // Not asked again, and what was read stays.
    EXPECT_FALSE(model.index(300, JournalTimeColumn).data().isValid());
    EXPECT_FALSE(model.Reading());
    EXPECT_TRUE(model.index(0, JournalTimeColumn).data().isValid());
    EXPECT_EQ(failed.count(), 1);
}

// The whole window, for tests that need its tabs.
class HistoryPageInWindowTest : public WindowTest {};

TEST_F(HistoryPageInWindowTest, PageFollowsTheJournal) {
    OpenWindow();
    auto* pages = Find<QTabWidget>("PageControl1");
    const int journal = pages->indexOf(Find("TabSheet2"));
    ASSERT_GE(journal, 0);
    // "История" is the tab right after the journal's.
    EXPECT_EQ(pages->tabText(journal + 1).toStdString(), "История");
    // Built when first shown, inside the tab's page.
    pages->setCurrentIndex(journal + 1);
    QWidget* page = Find("HistoryPage");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(pages->widget(journal + 1)->isAncestorOf(page));
}

} // namespace
} // namespace korvinta::test
