// What the history page reads from the journal store: the rows of a span newest first with the
// texts as they were stored, the filter by event, the chart of the same span, a store not made
// yet, and a reading cancelled from another thread.

#include "app/HistoryQuery.h"

#include "app/Journal.h"
#include "app/StoredEntries.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvinta {
namespace {

constexpr std::time_t Start = 1797431103;

class HistoryQueryTest : public ::testing::Test {
protected:
    std::filesystem::path Path() const { return folder_.Path() / "journal.sqlite3"; }

    // Entries 0..count-1, 20 s apart from Start.
    void Fill(int count) {
        std::vector<TStoredJournalEntry> entries;
        for (int i = 0; i < count; ++i) {
            entries.push_back(NumberedEntry(i, Start));
        }
        TJournalDatabase(Path(), TJournalDatabase::ReadWrite).InsertAll(entries);
    }

    TempFolder folder_;
};

TEST_F(HistoryQueryTest, ASpanReadsNewestFirstWithTheStoredTexts) {
    Fill(10);
    // Entries 2..6: from is inside, to is outside.
    const THistory history = ReadHistory(Path(), Start + 40, Start + 140, 100);
    EXPECT_FALSE(history.StoreMissing);
    const THistoryRows rows(history.Entries);
    ASSERT_EQ(rows.Count(), 5u);
    for (std::size_t row = 0; row < rows.Count(); ++row) {
        const TStoredJournalEntry expected = NumberedEntry(6 - static_cast<int>(row), Start);
        EXPECT_EQ(rows.Entry(row), expected) << row;
        EXPECT_EQ(rows.Cell(row, JournalTimeColumn), expected.TimeText);
        EXPECT_EQ(rows.Cell(row, JournalEventColumn), expected.Event);
        for (int n = 0; n < MaxConditioners; ++n) {
            EXPECT_EQ(rows.Cell(row, JournalFirstConditionerColumn + n),
                      expected.States[static_cast<std::size_t>(n)])
                << row << " " << n;
        }
        EXPECT_EQ(rows.Cell(row, JournalLimitColumn), expected.Limit);
        EXPECT_EQ(rows.Cell(row, JournalSensorColumn), expected.Sensor);
    }
    // Entry 3 has no record: its state, limit and sensor cells are empty.
    EXPECT_EQ(rows.Cell(3, JournalFirstConditionerColumn), "");
    EXPECT_EQ(rows.Cell(3, JournalLimitColumn), "");
    EXPECT_EQ(rows.Cell(3, JournalSensorColumn), "");

    // The chart: only the entries with a good record (2, 4, 5), one point each here.
    ASSERT_EQ(history.Chart.size(), 3u);
    EXPECT_EQ(history.Chart[0].Time, Start + 40);
    EXPECT_EQ(history.Chart[2].Time, Start + 100);
    EXPECT_EQ(history.Chart[0].InternalTemperature, 22);
    EXPECT_TRUE(history.Chart[2].Fault);
}

TEST_F(HistoryQueryTest, TheChartIsCutDownForDrawing) {
    Fill(300);
    const THistory history = ReadHistory(Path(), Start, Start + 300 * 20, 10);
    EXPECT_EQ(history.Entries->size(), 300u);
    EXPECT_LE(history.Chart.size(), 10u);
    EXPECT_GE(history.Chart.size(), 9u);
}

TEST_F(HistoryQueryTest, FilterKeepsOneEventNewestFirst) {
    std::vector<TStoredJournalEntry> entries;
    const std::vector<std::string> events = {"Запуск программы", "Запрос параметров",
                                             "Ошибка подключения к /dev/ttyUSB0",
                                             "Запрос параметров", "Запрос параметров"};
    for (std::size_t i = 0; i < events.size(); ++i) {
        TStoredJournalEntry entry = NumberedEntry(static_cast<int>(i), Start);
        entry.Event = events[i];
        entries.push_back(entry);
    }
    TJournalDatabase(Path(), TJournalDatabase::ReadWrite).InsertAll(entries);
    const THistory history = ReadHistory(Path(), Start, Start + 1000, 100);

    const THistoryRows all(history.Entries);
    EXPECT_EQ(all.Events(), (std::vector<std::string>{"Запрос параметров", "Запуск программы",
                                                      "Ошибка подключения к /dev/ttyUSB0"}));
    const THistoryRows requests(history.Entries, "Запрос параметров");
    ASSERT_EQ(requests.Count(), 3u);
    EXPECT_EQ(requests.Cell(0, JournalTimeColumn), entries[4].TimeText);
    EXPECT_EQ(requests.Cell(1, JournalTimeColumn), entries[3].TimeText);
    EXPECT_EQ(requests.Cell(2, JournalTimeColumn), entries[1].TimeText);
    // A filtered view lists the events of all the entries, for the filter's own list.
    EXPECT_EQ(requests.Events(), all.Events());
    EXPECT_EQ(THistoryRows(history.Entries, "Выход").Count(), 0u);
}

TEST_F(HistoryQueryTest, TheOperatorsActsArePickedByTheirKind) {
    struct TStored {
        TJournalEventKind Kind;
        std::string Event;
    };
    const std::vector<TStored> stored = {
        {jeSwitchPeriodChanged, "Изменён период переключения: 1 ч 0 мин → 2 ч 30 мин (operator)"},
        {jeRequest, "Запрос параметров"},
        {jeSwitchPeriodChanged, "Изменён период переключения: 2 ч 30 мин → 3 ч 0 мин (chief)"},
        {jeLimitWriteFailed,
         "Ошибка записи предельной температуры: 25 °C → 30 °C (operator): нет ответа"},
        {jeAlarmAcknowledged, "Тревога квитирована: Авария: кондиционер 2 (operator)"},
    };
    std::vector<TStoredJournalEntry> entries;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        TStoredJournalEntry entry = NumberedEntry(static_cast<int>(i), Start);
        entry.Kind = stored[i].Kind;
        entry.Event = stored[i].Event;
        entries.push_back(entry);
    }
    TJournalDatabase(Path(), TJournalDatabase::ReadWrite).InsertAll(entries);
    const THistory history = ReadHistory(Path(), Start, Start + 1000, 100);

    const THistoryRows all(history.Entries);
    EXPECT_EQ(all.Events(), (std::vector<std::string>{
                                "Запрос параметров", "Изменён период переключения",
                                "Ошибка записи предельной температуры", "Тревога квитирована"}));
    const THistoryRows periods(history.Entries, "Изменён период переключения");
    ASSERT_EQ(periods.Count(), 2u);
    EXPECT_EQ(periods.Cell(0, JournalEventColumn), stored[2].Event);
    EXPECT_EQ(periods.Cell(1, JournalEventColumn), stored[0].Event);
    EXPECT_EQ(THistoryRows(history.Entries, "Тревога квитирована").Count(), 1u);
    // The acts are not listed one by one.
    EXPECT_EQ(THistoryRows(history.Entries, stored[0].Event).Count(), 0u);
}

TEST_F(HistoryQueryTest, EmptySpanAndEmptyStoreReadNothing) {
    Fill(5);
    const THistory before = ReadHistory(Path(), Start - 1000, Start, 100);
    EXPECT_FALSE(before.StoreMissing);
    EXPECT_TRUE(before.Entries->empty());
    EXPECT_TRUE(before.Chart.empty());
    EXPECT_TRUE(THistoryRows(before.Entries).Events().empty());
}

TEST_F(HistoryQueryTest, AStoreNotMadeYetIsToldApart) {
    const THistory history = ReadHistory(Path(), Start, Start + 1000, 100);
    EXPECT_TRUE(history.StoreMissing);
    EXPECT_TRUE(history.Entries->empty());
    // Reading never makes the file: that is the writer's job.
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(HistoryQueryTest, UnreadableStoreRaisesWithItsPath) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        bool corrupt;
    };
    const std::vector<Case> cases = {
        {"a folder", [](const auto& path) { std::filesystem::create_directory(path); }, false},
        {"not a database", [](const auto& path) { std::ofstream(path) << std::string(8192, 'x'); },
         true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Path());
        c.make(Path());
        try {
            ReadHistory(Path(), Start, Start + 1000, 100);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const TJournalStoreError& error) {
            EXPECT_NE(std::string(error.what()).find(Path().string()), std::string::npos)
                << c.name << ": " << error.what();
            EXPECT_EQ(error.Corrupt(), c.corrupt) << c.name << ": " << error.what();
        }
    }
}

TEST_F(HistoryQueryTest, ACancelledReadingEndsWithAnError) {
    Fill(2000);
    std::atomic<bool> cancel{true};
    EXPECT_THROW(ReadHistory(Path(), Start, Start + 2000 * 20, 100, &cancel), TJournalStoreError);
    cancel = false;
    EXPECT_EQ(ReadHistory(Path(), Start, Start + 2000 * 20, 100, &cancel).Entries->size(), 2000u);
}

TEST_F(HistoryQueryTest, AReadingIsCancelledFromAnotherThread) {
    Fill(20000);
    std::atomic<bool> cancel{false};
    std::optional<std::size_t> read;
    std::string error;
    std::thread reader([&] {
        try {
            read = ReadHistory(Path(), Start, Start + 20000 * 20, 100, &cancel).Entries->size();
        } catch (const TJournalStoreError& failure) {
            error = failure.what();
        }
    });
    cancel = true;
    reader.join();
    // Whichever came first: all of it, or an error; never a part passed off as the whole.
    if (read) {
        EXPECT_EQ(*read, 20000u);
    } else {
        EXPECT_NE(error.find(Path().string()), std::string::npos) << error;
    }
}

} // namespace
} // namespace korvinta
