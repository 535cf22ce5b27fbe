// What the history page reads from the journal store: a span's first page newest first with the
// texts as they were stored, its pages meeting without gaps (entries of one second across a page
// boundary), the filter by event, the chart, entries stored while a span is shown, saving all of
// it page by page, an empty span, a store not made yet, unreadable, locked or taken away, and a
// reading cancelled from another thread.

#include "app/HistoryQuery.h"

#include "app/HistoryWindowRows.h"
#include "app/Journal.h"
#include "app/StoredEntries.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvinta {
namespace {

constexpr std::time_t Start = 1797431103;
constexpr std::time_t Forever = std::numeric_limits<std::time_t>::max() / 2;
constexpr std::size_t Page = THistoryWindow::PageSize;

class HistoryQueryTest : public ::testing::Test {
protected:
    std::filesystem::path Path() const { return folder_.Path() / "journal.sqlite3"; }

    // Entries 0..count-1, 20 s apart from Start.
    void Fill(int count) {
        std::vector<TStoredJournalEntry> entries;
        for (int i = 0; i < count; ++i) {
            entries.push_back(NumberedEntry(i, Start));
        }
        Store(entries);
    }
    void Store(const std::vector<TStoredJournalEntry>& entries) {
        TJournalDatabase(Path(), TJournalDatabase::ReadWrite).InsertAll(entries);
    }
    THistory Read(std::time_t from, std::time_t to, const std::string& event = {}) {
        return ReadHistory(Path(), from, to, 100, event);
    }

    // Every row of a table, page after page.
    static TStoredEntries AllPages(THistoryReader& reader, const THistoryWindow& window) {
        TStoredEntries rows;
        for (std::size_t page = 0; page < window.PageCount(); ++page) {
            const TStoredEntries read = reader.Page(window, page, nullptr);
            EXPECT_EQ(read.size(), window.RowsOn(page)) << page;
            rows.insert(rows.end(), read.begin(), read.end());
        }
        return rows;
    }

    TempFolder folder_;
};

TEST_F(HistoryQueryTest, ASpanReadsNewestFirstWithTheStoredTexts) {
    Fill(10);
    // Entries 2..6: from is inside, to is outside.
    const THistory history = Read(Start + 40, Start + 140);
    EXPECT_FALSE(history.StoreMissing);
    ASSERT_EQ(history.Table.Window->Count(), 5u);
    EXPECT_EQ(history.Span.Count, 5u);
    const THistoryRows rows(std::make_shared<const TStoredEntries>(history.Table.FirstPage));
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
    const THistory history = ReadHistory(Path(), Start, Start + 300 * 20, 10, {});
    EXPECT_EQ(history.Table.Window->Count(), 300u);
    EXPECT_LE(history.Chart.size(), 10u);
    EXPECT_GE(history.Chart.size(), 9u);
}

// Pages of every size around a page boundary, all entries or every other event; three entries
// share each second, so the boundaries fall inside a second.
TEST_F(HistoryQueryTest, PagesMeetWithoutGapsOrOverlaps) {
    for (const std::size_t count : {std::size_t{1}, Page - 1, Page, Page + 1, 2 * Page + 3}) {
        std::filesystem::remove(Path());
        std::vector<TStoredJournalEntry> entries;
        for (std::size_t i = 0; i < count; ++i) {
            TStoredJournalEntry entry = NumberedEntry(static_cast<int>(i), Start);
            entry.Time = Start + static_cast<std::time_t>(i / 3);
            entry.Event = i % 2 == 0 ? "Запрос параметров" : "Потеря связи с /dev/ttyUSB0";
            entries.push_back(entry);
        }
        Store(entries);
        for (const std::string event : {"", "Потеря связи с /dev/ttyUSB0"}) {
            const THistory history = Read(Start, Forever, event);
            const THistoryWindow& window = *history.Table.Window;
            // An event the span does not have shows all.
            const bool all =
                std::none_of(entries.begin(), entries.end(),
                             [&event](const auto& each) { return each.Event == event; });
            TStoredEntries expected;
            for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
                if (all || entry->Event == event) {
                    expected.push_back(*entry);
                }
            }
            const std::string name = std::to_string(count) + " '" + event + "'";
            ASSERT_EQ(window.Count(), expected.size()) << name;
            EXPECT_EQ(window.PageCount(), (expected.size() + Page - 1) / Page) << name;
            EXPECT_EQ(history.Table.FirstPage,
                      TStoredEntries(expected.begin(),
                                     expected.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(Page, expected.size()))))
                << name;
            EXPECT_EQ(AllPages(*history.Reader, window), expected) << name;
            // Past the last page: nothing, not an error.
            EXPECT_TRUE(history.Reader->Page(window, window.PageCount(), nullptr).empty());
        }
    }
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
    Store(entries);
    const THistory all = Read(Start, Start + 1000);
    std::vector<std::string> items;
    for (const THistoryEventItem& item : all.Span.Items) {
        items.push_back(item.Name + " " + std::to_string(item.Count));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Запрос параметров 3", "Запуск программы 1",
                                               "Ошибка подключения к /dev/ttyUSB0 1"}));
    EXPECT_EQ(all.Table.Window->Count(), 5u);

    const THistory requests = Read(Start, Start + 1000, "Запрос параметров");
    ASSERT_EQ(requests.Table.Window->Count(), 3u);
    ASSERT_EQ(requests.Table.FirstPage.size(), 3u);
    EXPECT_EQ(requests.Table.FirstPage[0].TimeText, entries[4].TimeText);
    EXPECT_EQ(requests.Table.FirstPage[1].TimeText, entries[3].TimeText);
    EXPECT_EQ(requests.Table.FirstPage[2].TimeText, entries[1].TimeText);
    // The span and its filter's items are the same whatever the table shows.
    EXPECT_EQ(requests.Span.Count, 5u);
    EXPECT_EQ(requests.Span.Items.size(), all.Span.Items.size());
    // Another event on the same reader; one the span does not have shows all.
    EXPECT_EQ(ReadHistoryTable(*all.Reader, all.Span, "Запуск программы").Window->Count(), 1u);
    EXPECT_EQ(ReadHistoryTable(*all.Reader, all.Span, "Выход").Window->Count(), 5u);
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
    Store(entries);
    const THistory all = Read(Start, Start + 1000);
    EXPECT_EQ(
        FilterItems(all.Span),
        (std::vector<std::string>{"Запрос параметров", "Изменён период переключения",
                                  "Ошибка записи предельной температуры", "Тревога квитирована"}));
    const THistoryTable periods =
        ReadHistoryTable(*all.Reader, all.Span, "Изменён период переключения");
    ASSERT_EQ(periods.Window->Count(), 2u);
    EXPECT_EQ(periods.FirstPage[0].Event, stored[2].Event);
    EXPECT_EQ(periods.FirstPage[1].Event, stored[0].Event);
    EXPECT_EQ(ReadHistoryTable(*all.Reader, all.Span, "Тревога квитирована").Window->Count(), 1u);
    // The acts are not listed one by one: such a choice shows all.
    EXPECT_EQ(ReadHistoryTable(*all.Reader, all.Span, stored[0].Event).Window->Count(), 5u);
}

TEST_F(HistoryQueryTest, EntriesStoredWhileShownDoNotMoveTheRowsShown) {
    Fill(Page + 10);
    const THistory history = Read(Start, Forever);
    const TStoredEntries before = AllPages(*history.Reader, *history.Table.Window);
    // Newer entries, and one in the middle of the span (a clock set back).
    std::vector<TStoredJournalEntry> later;
    for (int i = 0; i < 5; ++i) {
        later.push_back(NumberedEntry(1000 + i, Start));
    }
    later.push_back(NumberedEntry(7, Start));
    Store(later);
    EXPECT_EQ(AllPages(*history.Reader, *history.Table.Window), before);
    EXPECT_EQ(ReadHistoryTable(*history.Reader, history.Span, {}).Window->Count(), Page + 10);
    // Read again, the span has them.
    EXPECT_EQ(Read(Start, Forever).Table.Window->Count(), Page + 16);
}

TEST_F(HistoryQueryTest, SavingReadsEveryRowPageByPage) {
    Fill(2 * Page + 5);
    const THistory history = Read(Start, Forever, "Запрос параметров 7");
    ASSERT_EQ(history.Table.Window->Count(), 1u);
    const THistory all = Read(Start, Forever);
    const THistoryWindowRows rows(all.Reader, all.Table.Window);
    ASSERT_EQ(rows.Count(), 2 * Page + 5);
    const TStoredEntries expected = AllPages(*all.Reader, *all.Table.Window);
    const THistoryRows kept(std::make_shared<const TStoredEntries>(expected));
    // In the writers' order, and back again across a page.
    std::vector<std::size_t> order(rows.Count());
    for (std::size_t row = 0; row < order.size(); ++row) {
        order[row] = row;
    }
    order.push_back(3);
    order.push_back(Page + 1);
    for (const std::size_t row : order) {
        for (int column = 0; column < JournalColumnCount; ++column) {
            ASSERT_EQ(rows.Cell(row, column), kept.Cell(row, column)) << row << " " << column;
        }
        ASSERT_EQ(rows.Kind(row), kept.Kind(row)) << row;
        ASSERT_EQ(rows.Detail(row), kept.Detail(row)) << row;
    }
}

TEST_F(HistoryQueryTest, EmptySpanAndEmptyStoreReadNothing) {
    Fill(5);
    for (const auto& [from, to] : {std::pair{Start - 1000, Start}, std::pair{Start + 10, Start}}) {
        const THistory history = Read(from, to);
        EXPECT_FALSE(history.StoreMissing);
        EXPECT_EQ(history.Table.Window->Count(), 0u);
        EXPECT_EQ(history.Table.Window->PageCount(), 0u);
        EXPECT_TRUE(history.Table.FirstPage.empty());
        EXPECT_TRUE(history.Chart.empty());
        EXPECT_TRUE(history.Span.Items.empty());
    }
}

TEST_F(HistoryQueryTest, AStoreNotMadeYetIsToldApart) {
    const THistory history = Read(Start, Start + 1000);
    EXPECT_TRUE(history.StoreMissing);
    EXPECT_EQ(history.Table.Window->Count(), 0u);
    EXPECT_EQ(history.Reader, nullptr);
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
            Read(Start, Start + 1000);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const TJournalStoreError& error) {
            EXPECT_NE(std::string(error.what()).find(Path().string()), std::string::npos)
                << c.name << ": " << error.what();
            EXPECT_EQ(error.Corrupt(), c.corrupt) << c.name << ": " << error.what();
        }
    }
}

// Another program holding the store for itself: the reading waits its turn for a while, then says
// so; once the store is free again, it reads.
TEST_F(HistoryQueryTest, ALockedStoreIsToldAndReadOnceFree) {
    Fill(Page + 1);
    TStoreLock lock(Path());
    ASSERT_EQ(lock.Error(), "");
    try {
        Read(Start, Forever);
        ADD_FAILURE() << "no error";
    } catch (const TJournalStoreError& error) {
        EXPECT_EQ(std::string(error.what()).rfind(Path().string() + ": ", 0), 0u) << error.what();
        EXPECT_NE(std::string(error.what()).find("locked"), std::string::npos) << error.what();
    }
    lock.Release();
    const THistory history = Read(Start, Forever);
    EXPECT_EQ(history.Reader->Page(*history.Table.Window, 1, nullptr).size(), 1u);
}

// The shown span's file taken away (by hand, or moved aside as damaged): the pages are still
// read from the file that was open.
TEST_F(HistoryQueryTest, AStoreTakenAwayWhileShownStillReads) {
    Fill(Page + 1);
    const THistory history = Read(Start, Forever);
    std::filesystem::rename(Path(), folder_.Path() / "aside.sqlite3");
    EXPECT_EQ(history.Reader->Page(*history.Table.Window, 1, nullptr).size(), 1u);
}

TEST_F(HistoryQueryTest, ACancelledReadingEndsWithAnError) {
    Fill(2000);
    std::atomic<bool> cancel{true};
    EXPECT_THROW(ReadHistory(Path(), Start, Start + 2000 * 20, 100, {}, &cancel),
                 TJournalStoreError);
    cancel = false;
    const THistory history = ReadHistory(Path(), Start, Start + 2000 * 20, 100, {}, &cancel);
    EXPECT_EQ(history.Table.Window->Count(), 2000u);
    // A page's reading has its own flag; the one before is not kept.
    cancel = true;
    EXPECT_EQ(history.Reader->Page(*history.Table.Window, 1, nullptr).size(), Page);
}

// The table's pages, a filter and a save read through one reader from pool threads at once: each
// gets its own rows whole.
TEST_F(HistoryQueryTest, ReadingsFromSeveralThreadsShareTheReader) {
    Fill(3 * static_cast<int>(Page));
    const THistory history = Read(Start, Forever);
    const TStoredEntries expected = AllPages(*history.Reader, *history.Table.Window);
    std::vector<TStoredEntries> read(2);
    std::vector<std::thread> threads;
    for (std::size_t n = 0; n < read.size(); ++n) {
        threads.emplace_back([&, n] {
            for (int round = 0; round < 5; ++round) {
                read[n] = AllPages(*history.Reader, *history.Table.Window);
            }
        });
    }
    std::size_t filtered = 0;
    threads.emplace_back([&] {
        filtered =
            ReadHistoryTable(*history.Reader, history.Span, "Запрос параметров 7").Window->Count();
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(read[0], expected);
    EXPECT_EQ(read[1], expected);
    EXPECT_EQ(filtered, 1u);
}

TEST_F(HistoryQueryTest, AReadingIsCancelledFromAnotherThread) {
    Fill(20000);
    std::atomic<bool> cancel{false};
    std::optional<std::size_t> read;
    std::string error;
    std::thread reader([&] {
        try {
            read = ReadHistory(Path(), Start, Start + 20000 * 20, 100, {}, &cancel)
                       .Table.Window->Count();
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
