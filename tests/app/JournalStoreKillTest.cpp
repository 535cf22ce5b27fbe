// A writer killed in the middle of a burst: the store still opens, is sound, and holds every
// entry that was committed before the kill, in order and without a gap.

#include "app/JournalStore.h"

#include "app/StoredEntries.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace korvinta {
namespace {

std::size_t CommittedCount(const std::filesystem::path& path) {
    try {
        return TJournalDatabase(path, TJournalDatabase::ReadOnly).Count();
    } catch (const TJournalStoreError&) {
        return 0; // not created yet
    }
}

TEST(JournalStoreKill, KilledWriterLeavesASoundStore) {
    TempFolder folder;
    const std::filesystem::path path = folder.Path() / "korvinta" / "journal.sqlite3";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TJournalStore store(path);
        for (int i = 0;; ++i) {
            if (!store.Append(NumberedEntry(i))) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                --i; // the queue is full: the same entry again, so the numbers have no gap
            }
        }
    }
    // Killed once a few hundred entries are in, while it goes on writing.
    std::size_t before = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((before = CommittedCount(path)) < 300 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(before, 300u);

    EXPECT_EQ(IntegrityCheck(path), "ok");
    const auto entries = AllEntries(path);
    ASSERT_GE(entries.size(), before);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(entries[i], NumberedEntry(static_cast<int>(i))) << i;
    }
    // A new store over the file goes on from there.
    {
        TJournalStore store(path);
        store.Append(NumberedEntry(static_cast<int>(entries.size())));
        ASSERT_TRUE(store.Flush(std::chrono::seconds(30)));
        EXPECT_TRUE(store.TakeNotices().empty());
    }
    EXPECT_EQ(CommittedCount(path), entries.size() + 1);
}

} // namespace
} // namespace korvinta
