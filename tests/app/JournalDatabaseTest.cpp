// The journal store's file: what is written reads back equal, spans, the chart's series, files
// that are not a store, and the store's place.

#include "app/JournalDatabase.h"
#include "app/JournalStoreNotice.h"
#include "app/UserFolders.h"

#include "app/StoredEntries.h"
#include "app/UtcZone.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace korvinta {
namespace {

// The store sits in a "data" subfolder that the temporary folder does not contain at first, so
// each test that opens ReadWrite also checks that the folder gets created.
class JournalDatabaseTest : public ::testing::Test {
protected:
    std::filesystem::path Path() const { return folder_.Path() / "data" / "journal.sqlite3"; }

    TempFolder folder_;
};

TEST_F(JournalDatabaseTest, EntriesReadBackEqual) {
    std::vector<TStoredJournalEntry> written;
    for (int i = 0; i < 30; ++i) {
        written.push_back(NumberedEntry(i));
    }
    // The extremes of every field.
    TStoredJournalEntry extreme = NumberedEntry(31);
    extreme.Cycle->State = StatePortMissing;
    extreme.Cycle->ConditionerCount = 255;
    extreme.Cycle->LimitTemperature = -32768;
    extreme.Cycle->InternalTemperature = 32767;
    extreme.Cycle->FirmwareVersion = -2147483647 - 1;
    extreme.Cycle->UnitStates[8] = 2147483647;
    // The length argument keeps the embedded NUL, so the store must keep the text's full length
    // rather than stop at the NUL; quotes and CR LF are added after it.
    extreme.Event = std::string("нуль\0внутри", 19) + "; \"кавычки\"\r\n";
    written.push_back(extreme);
    {
        // The folder does not exist yet: writing creates it.
        TJournalDatabase database(Path(), TJournalDatabase::ReadWrite);
        for (const auto& entry : written) {
            database.Insert(entry);
        }
    }
    EXPECT_EQ(AllEntries(Path()), written);
    // "ok" is what SQLite's integrity check reports when it finds no damage.
    EXPECT_EQ(IntegrityCheck(Path()), "ok");
}

// Entries are 20 s apart from 1000. The span [1040, 1140) takes entries 2 to 6 at 1040 to 1120,
// and 1140, entry 7, is left out. The copy of entry 5 also lands at 1100 and is written last, so
// oldest first it follows entry 5.
TEST_F(JournalDatabaseTest, SpanIsHalfOpenInEitherOrder) {
    TJournalDatabase database(Path(), TJournalDatabase::ReadWrite);
    std::vector<TStoredJournalEntry> written;
    for (int i = 0; i < 10; ++i) {
        written.push_back(NumberedEntry(i, 1000));
    }
    // Two entries in the same second keep the order they were written in.
    written.push_back(NumberedEntry(5, 1000));
    written.back().Event = "та же секунда";
    database.InsertAll(written);

    const auto events = [](const std::vector<TStoredJournalEntry>& entries) {
        std::vector<std::string> texts;
        for (const auto& entry : entries) {
            texts.push_back(entry.Event);
        }
        return texts;
    };
    const std::vector<std::string> oldestFirst = {"Запрос параметров 2", "Запрос параметров 3",
                                                  "Запрос параметров 4", "Запрос параметров 5",
                                                  "та же секунда",       "Запрос параметров 6"};
    EXPECT_EQ(events(database.Entries(1040, 1140, TJournalOrder::OldestFirst)), oldestFirst);
    const std::vector<std::string> newestFirst(oldestFirst.rbegin(), oldestFirst.rend());
    EXPECT_EQ(events(database.Entries(1040, 1140, TJournalOrder::NewestFirst)), newestFirst);
    EXPECT_TRUE(database.Entries(2000, 3000, TJournalOrder::OldestFirst).empty());
    // A span whose start equals its end holds nothing.
    EXPECT_TRUE(database.Entries(1100, 1100, TJournalOrder::OldestFirst).empty());
    // Count covers the whole table, including the second entry in the same second: 10 + 1 = 11.
    EXPECT_EQ(database.Count(), 11u);
}

// Twelve entries at 0 to 220 s and a failed one at 260 s, all inside [0, 280). A limit of 1000
// points is more than the cycles, so each drawn entry gets its own point with Cycles 1; of those
// drawn, only entries 5 and 10 have a fault.
TEST_F(JournalDatabaseTest, SeriesOfFewCyclesHasAPointForEach) {
    TJournalDatabase database(Path(), TJournalDatabase::ReadWrite);
    for (int i = 0; i < 12; ++i) {
        database.Insert(NumberedEntry(i, 0));
    }
    // Entries without a record (0, 3, 6, 9) and failed cycles are not drawn.
    TStoredJournalEntry failed = NumberedEntry(13, 0);
    failed.Cycle->State = StateFailed;
    database.Insert(failed);

    const auto points = database.TemperatureSeries(0, 20 * 14, 1000);
    const std::vector<int> drawn = {1, 2, 4, 5, 7, 8, 10, 11};
    ASSERT_EQ(points.size(), drawn.size());
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        const TStoredCycle cycle = *NumberedEntry(drawn[k], 0).Cycle;
        SCOPED_TRACE(drawn[k]);
        EXPECT_EQ(points[k].Time, 20 * drawn[k]);
        EXPECT_EQ(points[k].InternalTemperature, cycle.InternalTemperature);
        EXPECT_EQ(points[k].ExternalTemperature, cycle.ExternalTemperature);
        EXPECT_EQ(points[k].LimitTemperature, 40);
        EXPECT_EQ(points[k].Fault, drawn[k] % 5 == 0);
        EXPECT_EQ(points[k].Cycles, 1u);
    }
}

// 3000 one-second entries cut down to 100 points give stretches of 30 s, with each point timed at
// its stretch's start (30 * k). In every stretch, the 10 entries where i % 3 == 0 use entry 1 and
// the other 20 use entry 2, hence the weighted mean.
TEST_F(JournalDatabaseTest, SeriesOfManyCyclesIsDownsampledToMeans) {
    TJournalDatabase database(Path(), TJournalDatabase::ReadWrite);
    std::vector<TStoredJournalEntry> written;
    for (int i = 0; i < 3000; ++i) {
        TStoredJournalEntry entry = NumberedEntry(i % 3 == 0 ? 1 : 2, 0);
        entry.Time = i;
        // The one faulty state at i = 1234 falls in stretch 1234 / 30 = 41 (1230 to 1259), so only
        // point 41 is marked.
        entry.Cycle->UnitStates[1] = i == 1234 ? 253 : 0;
        written.push_back(entry);
    }
    database.InsertAll(written);

    const auto points = database.TemperatureSeries(0, 3000, 100);
    ASSERT_EQ(points.size(), 100u);
    // A third of each stretch at 21 °C, the rest at 22 °C.
    const double internal = (21 + 2 * 22) / 3.0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(points[k].Time, static_cast<std::time_t>(30 * k));
        EXPECT_EQ(points[k].Cycles, 30u);
        EXPECT_DOUBLE_EQ(points[k].InternalTemperature, internal);
        // Only the stretch with the communication fault is marked.
        EXPECT_EQ(points[k].Fault, k == 1234 / 30);
    }
    EXPECT_TRUE(database.TemperatureSeries(3000, 3000, 100).empty());
    // A maximum of 0 points also gives an empty series, not a division by zero.
    EXPECT_TRUE(database.TemperatureSeries(0, 3000, 0).empty());
}

TEST_F(JournalDatabaseTest, FaultsCountOnlyWithinTheConditionerCount) {
    struct Case {
        std::uint8_t Count;
        std::size_t Unit;
        std::int32_t State;
        bool Fault;
    };
    // With 3 conditioners, unit 2 counts and unit 3 does not. States 2, 251 and -1 are faults; 0
    // and 1 are not.
    for (const Case& c : {Case{3, 2, 2, true}, Case{3, 3, 2, false}, Case{9, 8, 251, true},
                          Case{9, 8, 1, false}, Case{1, 0, -1, true}, Case{1, 0, 0, false}}) {
        TStoredCycle cycle;
        cycle.ConditionerCount = c.Count;
        cycle.UnitStates[c.Unit] = c.State;
        EXPECT_EQ(CycleHasFault(cycle), c.Fault) << int(c.Count) << " " << c.Unit << " " << c.State;
    }
}

// Files that are not a journal store are refused as damaged, not as a disk failure.
TEST_F(JournalDatabaseTest, OtherFilesAreRefusedAsCorrupt) {
    // The folder is made first, so each case fails on the file's content and not on its place.
    std::filesystem::create_directories(Path().parent_path());
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"text", [&] { std::ofstream(Path()) << std::string(5000, 'x'); }},
        {"another database",
         [&] {
             // A real SQLite database with a table named entries but a different layout, which
             // must still be refused as not being a store.
             sqlite3* db = nullptr;
             sqlite3_open(Path().c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE entries(x)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"damaged header",
         [&] {
             { TJournalDatabase(Path(), TJournalDatabase::ReadWrite).Insert(NumberedEntry(1)); }
             std::fstream file(Path(), std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(0);
             file << "garbage garbage garbage garbage";
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove(Path());
        // The WAL and shared-memory side files that SQLite may leave behind are removed, so
        // nothing from the last case mixes into this one.
        std::filesystem::remove(Path().string() + "-wal");
        std::filesystem::remove(Path().string() + "-shm");
        make();
        for (const auto mode : {TJournalDatabase::ReadWrite, TJournalDatabase::ReadOnly}) {
            try {
                TJournalDatabase database(Path(), mode);
                ADD_FAILURE() << "opened";
            } catch (const TJournalStoreError& error) {
                EXPECT_TRUE(error.Corrupt()) << error.what();
                EXPECT_NE(std::string(error.what()).find(Path().string()), std::string::npos);
            }
        }
    }
}

TEST_F(JournalDatabaseTest, MissingFolderIsADiskFailureWithTheReason) {
    // A plain file named "data" blocks the folder, so opening fails with the system's "Not a
    // directory" reason, which counts as a disk failure and not as damage.
    std::ofstream(folder_.Path() / "data") << "a file where the folder should be";
    try {
        TJournalDatabase database(Path(), TJournalDatabase::ReadWrite);
        FAIL() << "opened";
    } catch (const TJournalStoreError& error) {
        EXPECT_FALSE(error.Corrupt());
        EXPECT_NE(std::string(error.what()).find("Not a directory"), std::string::npos)
            << error.what();
    }
    // Reading never creates anything.
    EXPECT_THROW(TJournalDatabase(folder_.Path() / "none.sqlite3", TJournalDatabase::ReadOnly),
                 TJournalStoreError);
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "none.sqlite3"));
}

// Rows are indexed newest first: row 1 is the request added first, and row 0 is the disconnect
// added second.
TEST(StoredJournalEntry, TakesTheTextsTheListShows) {
    UtcZone zone;
    TSRCParams params;
    params.ConditionerCount = 2;
    params.LimitTemperature = 35;
    params.InternalTemperature = 24;
    params.ExternalTemperature = 31;
    params.SensorMode = 2;
    params.SwitchPeriod = 15;
    params.FirmwareVersion = 7;
    params.Conditioners[1].UnitState = 1;
    params.Conditioners[2].UnitState = 2;
    TJournal journal;
    journal.Add(1797431103, JournalEvent(jeRequest), &params);
    journal.Add(1797431104, JournalEvent(jeDisconnected, "/dev/ttyS0"), nullptr);

    const TStoredJournalEntry withRecord = StoredJournalEntry(journal, 1, &params);
    EXPECT_EQ(withRecord.Time, 1797431103);
    EXPECT_EQ(withRecord.TimeText, journal.Cell(1, JournalTimeColumn));
    EXPECT_EQ(withRecord.Event, "Запрос параметров");
    for (int n = 1; n <= MaxConditioners; ++n) {
        EXPECT_EQ(withRecord.States[static_cast<std::size_t>(n - 1)],
                  journal.Cell(1, JournalFirstConditionerColumn + n - 1));
    }
    EXPECT_EQ(withRecord.Limit, "35");
    EXPECT_EQ(withRecord.Sensor, "24");
    ASSERT_TRUE(withRecord.Cycle);
    EXPECT_EQ(withRecord.Cycle->InternalTemperature, 24);
    EXPECT_EQ(withRecord.Cycle->ExternalTemperature, 31);
    EXPECT_EQ(withRecord.Cycle->SwitchPeriod, 15);
    EXPECT_EQ(withRecord.Cycle->FirmwareVersion, 7);
    // Conditioners are indexed from 1 in the parameters and from 0 in UnitStates, so conditioner
    // 2's state is stored at index 1.
    EXPECT_EQ(withRecord.Cycle->UnitStates[1], 2);

    // Without parameters there is no cycle record, and the limit text is empty.
    const TStoredJournalEntry without = StoredJournalEntry(journal, 0, nullptr);
    EXPECT_EQ(without.Event, "Отключение от /dev/ttyS0");
    EXPECT_EQ(without.TimeText, JournalTimeText(1797431104));
    EXPECT_FALSE(without.Cycle);
    EXPECT_EQ(without.Limit, "");
}

TEST(JournalStorePath, FollowsXdgDataHome) {
    struct Case {
        std::optional<std::string> DataHome;
        std::string Expected;
    };
    // The variables are copied before they are changed, since setenv and unsetenv may invalidate
    // the pointer getenv returned. They are restored at the end so other tests see the environment
    // unchanged.
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> saved =
        savedData ? std::optional<std::string>(savedData) : std::nullopt;
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    setenv("HOME", "/home/operator", 1);
    // An absolute XDG_DATA_HOME is used as given; an unset or relative one falls back to
    // $HOME/.local/share.
    for (const Case& c :
         {Case{"/srv/data", "/srv/data/korvinta/journal.sqlite3"},
          Case{std::nullopt, "/home/operator/.local/share/korvinta/journal.sqlite3"},
          Case{"relative", "/home/operator/.local/share/korvinta/journal.sqlite3"}}) {
        if (c.DataHome) {
            setenv("XDG_DATA_HOME", c.DataHome->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        EXPECT_EQ(JournalStorePath(), c.Expected);
    }
    setenv("HOME", home.c_str(), 1);
    if (saved) {
        setenv("XDG_DATA_HOME", saved->c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST(JournalStoreNotice, TextsForTheStatusBar) {
    // A failure shows its reason after a fixed prefix, and a file moved aside names the path it
    // was moved to, taken from the notice's third field.
    EXPECT_EQ(
        JournalStoreNoticeText({TJournalStoreNotice::Failed, "/x: No space left on device", {}}),
        "Журнал не сохраняется на диск: /x: No space left on device");
    EXPECT_EQ(JournalStoreNoticeText(
                  {TJournalStoreNotice::MovedAside, "damaged", "/d/journal.sqlite3.1.corrupt"}),
              "Повреждённый файл журнала перенесён в /d/journal.sqlite3.1.corrupt; начат новый");
}

} // namespace
} // namespace korvinta
