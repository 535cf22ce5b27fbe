// The store's writer thread: entries handed over arrive in order, shutdown writes what is queued,
// a full queue drops the new entry, a damaged file is moved aside, a disk failure is told once.

#include "app/JournalStore.h"

#include "app/StoredEntries.h"
#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvinta {
namespace {

using namespace std::chrono_literals;

// Another program's hold on a store's write lock (a new store is made first), kept while it
// lives: the writer waits for it.
class WriteLock {
public:
    explicit WriteLock(const std::filesystem::path& path) {
        { TJournalDatabase(path, TJournalDatabase::ReadWrite); }
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLock() {
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    sqlite3* db_ = nullptr;
};

class JournalStoreTest : public ::testing::Test {
protected:
    std::filesystem::path Path() const { return folder_.Path() / "korvinta" / "journal.sqlite3"; }

    static std::vector<TStoredJournalEntry> Numbered(int from, int to) {
        std::vector<TStoredJournalEntry> entries;
        for (int i = from; i < to; ++i) {
            entries.push_back(NumberedEntry(i));
        }
        return entries;
    }

    TempFolder folder_;
};

TEST_F(JournalStoreTest, AppendedEntriesArriveInOrder) {
    TJournalStore store(Path());
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(store.Append(NumberedEntry(i)));
    }
    ASSERT_TRUE(store.Flush(60s));
    EXPECT_EQ(AllEntries(Path()), Numbered(0, 200));
    EXPECT_EQ(store.Dropped(), 0u);
    EXPECT_TRUE(store.TakeNotices().empty());
}

TEST_F(JournalStoreTest, ShutdownWritesWhatIsQueued) {
    {
        TJournalStore store(Path(), 1000, 60s);
        for (int i = 0; i < 300; ++i) {
            store.Append(NumberedEntry(i));
        }
    }
    EXPECT_EQ(AllEntries(Path()), Numbered(0, 300));
    // A second run adds to the first.
    {
        TJournalStore store(Path());
        store.Append(NumberedEntry(300));
    }
    EXPECT_EQ(AllEntries(Path()), Numbered(0, 301));
    EXPECT_EQ(IntegrityCheck(Path()), "ok");
}

TEST_F(JournalStoreTest, AppendsFromSeveralThreadsAllArrive) {
    TJournalStore store(Path());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 50; ++i) {
                store.Append(NumberedEntry(t * 50 + i));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(store.Flush(60s));
    auto entries = AllEntries(Path());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.Time < b.Time; });
    EXPECT_EQ(entries, Numbered(0, 200));
}

// While another program holds the store's write lock the writer waits; the queue fills, and
// what does not fit is dropped (the newest, so history keeps no hole before the drop), counted,
// and told once.
TEST_F(JournalStoreTest, FullQueueDropsTheNewEntry) {
    std::optional<WriteLock> lock;
    lock.emplace(Path());

    std::atomic<int> told{0};
    TJournalStore store(Path(), 3, TJournalStore::DefaultShutdownWait, [&told] { ++told; });
    std::vector<int> accepted;
    for (int i = 0; i < 10; ++i) {
        if (store.Append(NumberedEntry(i))) {
            accepted.push_back(i);
        }
    }
    lock.reset();
    ASSERT_TRUE(store.Flush(60s));

    // The queue's three, and perhaps one the writer had taken already: the first ones.
    ASSERT_GE(accepted.size(), 3u);
    ASSERT_LE(accepted.size(), 4u);
    for (std::size_t k = 0; k < accepted.size(); ++k) {
        EXPECT_EQ(accepted[k], static_cast<int>(k));
    }
    EXPECT_EQ(store.Dropped(), 10 - accepted.size());
    EXPECT_EQ(AllEntries(Path()), Numbered(0, static_cast<int>(accepted.size())));
    const auto notices = store.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Kind, TJournalStoreNotice::Failed);
    EXPECT_EQ(JournalStoreNoticeText(notices[0]),
              "Журнал не сохраняется на диск: запись на диск не успевает за журналом");
    EXPECT_TRUE(store.TakeNotices().empty());
    EXPECT_EQ(told.load(), 1) << "the owner hears of each notice once";
}

// A disk that does not take the queued entries does not hold the program's end past the wait it
// was given: what is left then is dropped, and the store stays sound.
TEST_F(JournalStoreTest, ShutdownGivesUpAtItsDeadline) {
    std::optional<WriteLock> lock;
    lock.emplace(Path());
    {
        TJournalStore store(Path(), 100, 0ms);
        for (int i = 0; i < 5; ++i) {
            store.Append(NumberedEntry(i));
        }
    }
    lock.reset();
    EXPECT_TRUE(AllEntries(Path()).empty());
    EXPECT_EQ(IntegrityCheck(Path()), "ok");
}

TEST_F(JournalStoreTest, DamagedFileIsMovedAsideAndANewOneStarted) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"text", std::string(10000, 'x')},
        {"half a header", "SQLite format 3"},
        {"binary", std::string("\0\1\2\3\4\5\6\7", 8) + std::string(4096, '\xFF')},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(Path().parent_path());
        std::filesystem::create_directories(Path().parent_path());
        WriteFileText(Path(), bytes);
        {
            std::atomic<int> told{0};
            TJournalStore store(Path(), TJournalStore::DefaultCapacity,
                                TJournalStore::DefaultShutdownWait, [&told] { ++told; });
            store.Append(NumberedEntry(7));
            ASSERT_TRUE(store.Flush(60s));
            EXPECT_EQ(told.load(), 1);
            const auto notices = store.TakeNotices();
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].Kind, TJournalStoreNotice::MovedAside);
            const std::filesystem::path aside = notices[0].MovedTo;
            EXPECT_EQ(aside.parent_path(), Path().parent_path());
            EXPECT_EQ(aside.filename().string().rfind("journal.sqlite3.", 0), 0u) << aside;
            EXPECT_EQ(aside.extension(), ".corrupt");
            // Nothing of the damaged file is lost.
            EXPECT_EQ(ReadFileText(aside), bytes);
            EXPECT_EQ(store.Dropped(), 0u);
        }
        EXPECT_EQ(AllEntries(Path()), Numbered(7, 8));
        // Told once: the next run finds a sound store.
        TJournalStore again(Path());
        ASSERT_TRUE(again.Flush(60s));
        EXPECT_TRUE(again.TakeNotices().empty());
    }
}

TEST_F(JournalStoreTest, TwoDamagedFilesInOneSecondKeepBoth) {
    std::filesystem::create_directories(Path().parent_path());
    std::vector<std::filesystem::path> asides;
    for (const char* bytes : {"first damaged file ......", "second damaged file ....."}) {
        WriteFileText(Path(), std::string(bytes) + std::string(2000, '#'));
        TJournalStore store(Path());
        ASSERT_TRUE(store.Flush(60s));
        const auto notices = store.TakeNotices();
        ASSERT_EQ(notices.size(), 1u);
        asides.push_back(notices[0].MovedTo);
    }
    EXPECT_NE(asides[0], asides[1]);
    EXPECT_EQ(ReadFileText(asides[0]).rfind("first", 0), 0u);
    EXPECT_EQ(ReadFileText(asides[1]).rfind("second", 0), 0u);
}

// The data folder cannot be made (its parent is a file): appending goes on, each entry is
// dropped, and the failure is told once with the system's reason.
TEST_F(JournalStoreTest, UnwritableFolderIsToldOnce) {
    WriteFileText(folder_.Path() / "korvinta", "a file, not a folder");
    std::atomic<int> told{0};
    TJournalStore store(Path(), TJournalStore::DefaultCapacity, TJournalStore::DefaultShutdownWait,
                        [&told] { ++told; });
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(store.Append(NumberedEntry(i)));
        ASSERT_TRUE(store.Flush(60s));
    }
    EXPECT_EQ(store.Dropped(), 5u);
    EXPECT_EQ(told.load(), 1);
    const auto notices = store.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Kind, TJournalStoreNotice::Failed);
    const std::string text = JournalStoreNoticeText(notices[0]);
    EXPECT_EQ(
        text.rfind("Журнал не сохраняется на диск: " + (folder_.Path() / "korvinta").string(), 0),
        0u)
        << text;
    EXPECT_NE(text.find("Not a directory"), std::string::npos) << text;
    EXPECT_TRUE(store.TakeNotices().empty());
}

// A store that comes back (the folder is made writable again) takes the entries from then on.
TEST_F(JournalStoreTest, WritingResumesWhenTheDiskComesBack) {
    WriteFileText(folder_.Path() / "korvinta", "in the way");
    TJournalStore store(Path());
    store.Append(NumberedEntry(0));
    ASSERT_TRUE(store.Flush(60s));
    std::filesystem::remove(folder_.Path() / "korvinta");
    store.Append(NumberedEntry(1));
    ASSERT_TRUE(store.Flush(60s));
    EXPECT_EQ(store.Dropped(), 1u);
    EXPECT_EQ(AllEntries(Path()), Numbered(1, 2));
    EXPECT_EQ(store.TakeNotices().size(), 1u);
}

// As an ordinary account, a store file it may not read is moved aside, and a read-only folder
// is a failure told once; root can write anywhere, so a child gives root up first. The child's
// exit code tells what it saw.
TEST_F(JournalStoreTest, AsAnOrdinaryAccount) {
    std::filesystem::create_directories(Path().parent_path());
    { TJournalDatabase(Path(), TJournalDatabase::ReadWrite).Insert(NumberedEntry(0)); }
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown(Path().parent_path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chmod(folder_.Path().c_str(), 0755), 0);
    chmod(Path().c_str(), 0600); // root's own file, unreadable to nobody

    const auto inChild = [&](const std::function<int()>& body) {
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
                _exit(254);
            }
            _exit(body());
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const auto run = [&] {
        TJournalStore store(Path());
        store.Append(NumberedEntry(1));
        if (!store.Flush(60s)) {
            return 100;
        }
        const auto notices = store.TakeNotices();
        if (notices.size() != 1) {
            return 101;
        }
        return notices[0].Kind == TJournalStoreNotice::MovedAside ? 1 : 2;
    };
    EXPECT_EQ(inChild(run), 1);
    // The new store is nobody's; the old one is kept beside it.
    EXPECT_EQ(AllEntries(Path()), Numbered(1, 2));

    ASSERT_EQ(chmod(Path().parent_path().c_str(), 0555), 0);
    ASSERT_EQ(chmod(Path().c_str(), 0444), 0);
    EXPECT_EQ(inChild(run), 2);
    chmod(Path().parent_path().c_str(), 0755);
}

} // namespace
} // namespace korvinta
