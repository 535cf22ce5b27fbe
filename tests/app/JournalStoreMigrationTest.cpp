// The journal store's layout version: a store of the first layout is read as it is and migrated
// in place, keeping every entry and gaining kinds, and shown as history as it is; a store of a
// newer layout is only read.

#include "app/JournalDatabase.h"

#include "app/HistoryQuery.h"
#include "app/JournalColours.h"
#include "app/StoredEntries.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

namespace korvinta {
namespace {

// The first layout, as the previous version of the program wrote it (no user_version).
constexpr const char* FirstLayout = R"(
PRAGMA application_id=1263162161;
CREATE TABLE texts(id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);
CREATE TABLE entries(
    id INTEGER PRIMARY KEY, time INTEGER NOT NULL, time_text TEXT NOT NULL,
    event INTEGER NOT NULL,
    s1 INTEGER NOT NULL, s2 INTEGER NOT NULL, s3 INTEGER NOT NULL, s4 INTEGER NOT NULL,
    s5 INTEGER NOT NULL, s6 INTEGER NOT NULL, s7 INTEGER NOT NULL, s8 INTEGER NOT NULL,
    s9 INTEGER NOT NULL, limit_text INTEGER NOT NULL, sensor_text INTEGER NOT NULL,
    cycle_state INTEGER, conditioner_count INTEGER, limit_temperature INTEGER,
    internal_temperature INTEGER, external_temperature INTEGER, sensor_mode INTEGER,
    switch_period INTEGER, firmware_version INTEGER,
    u1 INTEGER, u2 INTEGER, u3 INTEGER, u4 INTEGER, u5 INTEGER,
    u6 INTEGER, u7 INTEGER, u8 INTEGER, u9 INTEGER, fault INTEGER);
CREATE INDEX entries_time ON entries(time);
INSERT INTO texts(id, text) VALUES (1, ''), (2, 'Запуск программы'),
    (3, 'Подключение к /dev/ttyUSB0'), (4, 'Ошибка запроса параметров'), (5, 'Выключен'),
    (6, '25'), (7, 'Потеря связи с /dev/ttyUSB0');
INSERT INTO entries VALUES
    (1, 1000, 't1', 2, 1,1,1,1,1,1,1,1,1, 1, 1, NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,
     NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL, NULL),
    (2, 1020, 't2', 3, 1,1,1,1,1,1,1,1,1, 1, 1, NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,
     NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL, NULL),
    (3, 1040, 't3', 4, 5,5,5,5,5,5,5,5,5, 6, 6, 0,3,25,20,25,0,30,1,
     0,0,0,0,0,0,0,0,0, 0),
    (4, 1060, 't4', 7, 1,1,1,1,1,1,1,1,1, 1, 1, NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,
     NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL, NULL);
)";

// In SetUp each test writes a first-layout store with raw SQL, so the product code meets a file
// that was never created by TJournalDatabase.
class JournalStoreMigrationTest : public ::testing::Test {
protected:
    void SetUp() override { Sql(FirstLayout); }

    // Opens a plain sqlite connection to the file, creating it if missing, and runs the script.
    // ASSERT_EQ inside this void helper returns only from the helper, not from the test.
    void Sql(const std::string& sql) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // Reads user_version over a separate raw connection, bypassing TJournalDatabase, so the check
    // itself cannot migrate the store. The first layout never sets the value, so it reads 0.
    std::int64_t UserVersion() const {
        sqlite3* db = nullptr;
        sqlite3_open(Path().c_str(), &db);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
        sqlite3_step(statement);
        const std::int64_t version = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return version;
    }
    // Collects each entry's Kind in the order AllEntries returns the entries.
    std::vector<TJournalEventKind> Kinds() const {
        std::vector<TJournalEventKind> kinds;
        for (const TStoredJournalEntry& entry : AllEntries(Path())) {
            kinds.push_back(entry.Kind);
        }
        return kinds;
    }
    std::filesystem::path Path() const { return folder_.Path() / "journal.sqlite3"; }

    TempFolder folder_;
    // The four first-layout rows have event texts 2, 3, 4 and 7, which map to start, connected,
    // request failed and port lost.
    const std::vector<TJournalEventKind> expectedKinds_{jeStart, jeConnected, jeRequestFailed,
                                                        jePortLost};
};

TEST_F(JournalStoreMigrationTest, AnOldStoreIsReadAsItIsWithKindsFromItsTexts) {
    // The first layout has no kind column, so these kinds can only come from the event texts.
    EXPECT_EQ(Kinds(), expectedKinds_);
    EXPECT_EQ(UserVersion(), 0); // reading changed nothing
}

// The history page on an old store: its events by their texts, the filter and pages as on a new
// one.
TEST_F(JournalStoreMigrationTest, AnOldStoreShowsAsHistoryFilteredByItsTexts) {
    // The filter list holds only the event texts, sorted; texts that other columns use, such as
    // ids 5 and 6, are absent.
    const THistory history = ReadHistory(Path(), 0, 2000, 100, "Потеря связи с /dev/ttyUSB0");
    EXPECT_EQ(
        FilterItems(history.Span),
        (std::vector<std::string>{"Запуск программы", "Ошибка запроса параметров",
                                  "Подключение к /dev/ttyUSB0", "Потеря связи с /dev/ttyUSB0"}));
    // Only the t4 row carries the filtered text, so the window and the first page each hold one
    // row.
    ASSERT_EQ(history.Table.Window->Count(), 1u);
    ASSERT_EQ(history.Table.FirstPage.size(), 1u);
    EXPECT_EQ(history.Table.FirstPage[0].TimeText, "t4");
    EXPECT_EQ(history.Table.FirstPage[0].Kind, jePortLost);
    // With no filter all four rows are shown; t1 (time 1000) is the last row on the first page, so
    // rows run from newest to oldest.
    const THistoryTable all = ReadHistoryTable(*history.Reader, history.Span, {});
    EXPECT_EQ(all.Window->Count(), 4u);
    EXPECT_EQ(all.FirstPage.back().TimeText, "t1");
    EXPECT_EQ(UserVersion(), 0);
}

TEST_F(JournalStoreMigrationTest, OpeningForWritingMigratesInPlaceKeepingEveryEntry) {
    const std::vector<TStoredJournalEntry> before = AllEntries(Path());
    ASSERT_EQ(before.size(), 4u);
    // An entry with no cycle but a failure record, to show that the migrated layout stores it and
    // reads it back equal.
    TStoredJournalEntry failed = NumberedEntry(5, 2000);
    failed.Kind = jeRequestFailed;
    failed.Cycle.reset();
    failed.Failure = TCycleFailure{40, {fcException, 2, ioIllegalRegAddress, 0, {}}};
    {
        // Opening for writing migrates the store before the insert; closing the scope releases it
        // before the raw checks.
        TJournalDatabase database(Path(), TJournalDatabase::ReadWrite);
        database.Insert(failed);
    }
    EXPECT_EQ(UserVersion(), 3);
    std::vector<TStoredJournalEntry> after = AllEntries(Path());
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after.back(), failed);
    after.pop_back();
    // Once the new row is removed, the four old entries equal what was read before migration.
    EXPECT_EQ(after, before);
    EXPECT_EQ(IntegrityCheck(Path()), "ok");
}

TEST_F(JournalStoreMigrationTest, ANewerStoreIsReadButNeverWritten) {
    {
        // Migrates to the current layout first, so the faked newer store contains every current
        // table.
        TJournalDatabase database(Path(), TJournalDatabase::ReadWrite); // migrated to 3
    }
    // Fakes a newer layout: a higher user_version and a column this code does not know.
    Sql("PRAGMA user_version=4; ALTER TABLE entries ADD COLUMN newer INTEGER;");
    try {
        TJournalDatabase database(Path(), TJournalDatabase::ReadWrite);
        FAIL() << "a newer store was opened for writing";
    } catch (const TJournalStoreError& error) {
        // The refusal is reported as a version mismatch, not as a damaged file.
        EXPECT_FALSE(error.Corrupt());
        EXPECT_NE(std::string(error.what()).find("более новой версией программы"),
                  std::string::npos)
            << error.what();
    }
    // The refused open changed nothing: the version is still 4 and the entries still read with
    // their kinds.
    EXPECT_EQ(UserVersion(), 4);
    EXPECT_EQ(Kinds(), expectedKinds_);
}

// A store of the second layout gains the outbox and keeps its entries and their kinds.
TEST_F(JournalStoreMigrationTest, TheSecondLayoutGainsTheOutbox) {
    { TJournalDatabase database(Path(), TJournalDatabase::ReadWrite); }
    // Turns a current store back into the second layout by dropping both outbox tables and setting
    // version 2.
    Sql("DROP TABLE outbox; DROP TABLE outbox_sequence; PRAGMA user_version=2;");
    const std::vector<TStoredJournalEntry> before = AllEntries(Path());
    { TJournalDatabase database(Path(), TJournalDatabase::ReadWrite); }
    EXPECT_EQ(UserVersion(), 3);
    // This insert succeeds only if migration recreated outbox_sequence with site and seq columns;
    // otherwise the EXPECT inside Sql fails.
    Sql("INSERT INTO outbox_sequence(site, seq) VALUES('a', 1)");
    EXPECT_EQ(AllEntries(Path()), before);
    EXPECT_EQ(Kinds(), expectedKinds_);
}

// The kinds, and with them the colours, that entries of the first layout get from their texts,
// both when such a store is read as it is and once it is migrated.
TEST_F(JournalStoreMigrationTest, EveryTextGainsTheKindItWasWrittenFor) {
    struct Case {
        std::string Text;
        TJournalEventKind Kind;
        std::optional<TRgb> Colour;
    };
    const std::vector<Case> cases = {
        {"Ошибка запроса параметров", jeRequestFailed, Red},
        {"Ошибка подключения к /dev/ttyUSB0", jeConnectFailed, Red},
        {"Ошибка подключения к ", jeConnectFailed, Red},
        {"Потеря связи с /dev/ttyUSB0", jePortLost, Red},
        {"Запрос параметров", jeRequest, std::nullopt},
        {"Ошибка запроса параметров!", jeOther, std::nullopt}, // equality for this one
        {"Подключение к /dev/ttyUSB0", jeConnected, std::nullopt},
        {"Отключение от /dev/ttyUSB0", jeDisconnected, std::nullopt},
        {"Запуск программы", jeStart, std::nullopt},
        {"", jeOther, std::nullopt},
    };
    // Replaces the rows with one per case, where row i+1 has time 1000+i. INSERT OR IGNORE is
    // needed because texts is UNIQUE and '' already has id 1; the subquery picks the id whether or
    // not the text was new.
    std::string sql = "DELETE FROM entries;";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        sql += "INSERT OR IGNORE INTO texts(text) VALUES ('" + cases[i].Text + "');" +
               "INSERT INTO entries VALUES (" + std::to_string(i + 1) + ", " +
               std::to_string(1000 + i) + ", 't', (SELECT id FROM texts WHERE text = '" +
               cases[i].Text +
               "'), 1,1,1,1,1,1,1,1,1, 1, 1, NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL, "
               "NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL, NULL);";
    }
    Sql(sql);
    // The same checks run first on the unmigrated file, then after a write-mode open migrates it;
    // that database closes at the end of the if block, before reading.
    for (const bool migrated : {false, true}) {
        SCOPED_TRACE(migrated ? "migrated" : "read as it is");
        if (migrated) {
            TJournalDatabase database(Path(), TJournalDatabase::ReadWrite);
            ASSERT_EQ(UserVersion(), 3);
        }
        const std::vector<TJournalEventKind> kinds = Kinds();
        ASSERT_EQ(kinds.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(kinds[i], cases[i].Kind) << cases[i].Text;
            // Red is expected only for the three failure kinds; every other kind has no
            // background.
            EXPECT_EQ(EventBackground(kinds[i]), cases[i].Colour) << cases[i].Text;
        }
    }
}

} // namespace
} // namespace korvinta
