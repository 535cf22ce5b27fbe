#pragma once

// The journal store as the window uses it: entries are handed over in a moment and written by a
// thread of the store's own, one transaction each, so the window never waits for the disk.
// A store that cannot write says so once and drops what it cannot keep; the window's journal
// goes on regardless.

#include "app/JournalDatabase.h"
#include "app/JournalStoreNotice.h"
#include "app/StoredJournalEntry.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korvinta {

class TJournalStore {
public:
    // About a day of entries at a 20-second period: room for a slow disk, bounded memory.
    static constexpr std::size_t DefaultCapacity = 4096;
    static constexpr std::chrono::milliseconds DefaultShutdownWait{3000};

    // Opens (or creates) the store at `path` on the writer thread: a damaged file is moved
    // aside there and a new one started. `noticed` is called, on the writer's or the caller's
    // thread and never under the store's lock, each time a notice is added, so the owner can
    // fetch it with TakeNotices instead of asking again and again.
    explicit TJournalStore(std::filesystem::path path, std::size_t capacity = DefaultCapacity,
                           std::chrono::milliseconds shutdownWait = DefaultShutdownWait,
                           std::function<void()> noticed = {});
    // Writes what is queued, for at most shutdownWait; what is left then is dropped and counted.
    ~TJournalStore();
    TJournalStore(const TJournalStore&) = delete;
    TJournalStore& operator=(const TJournalStore&) = delete;

    // Queues the entry for the writer; never waits for the disk. A full queue drops the new
    // entry (the queued ones are older and already promised to history) and counts it.
    bool Append(TStoredJournalEntry entry);

    // Waits until everything appended so far is written or dropped; false when it takes longer.
    bool Flush(std::chrono::milliseconds timeout);

    // The notices not taken yet, oldest first. The first failure is told once, however many
    // follow; each moving aside is told.
    std::vector<TJournalStoreNotice> TakeNotices();

    // Entries not stored: a full queue, a failed write, or left over at shutdown.
    std::uint64_t Dropped() const;
    const std::filesystem::path& Path() const { return path_; }

private:
    void Run();
    void Write(const TStoredJournalEntry& entry);
    bool Open();
    bool MoveAside(const std::string& reason);
    void ReportFailure(const std::string& reason);
    // Adds a notice; a failure only when none was told yet.
    void AddNotice(TJournalStoreNotice notice);

    const std::filesystem::path path_;
    const std::size_t capacity_;
    const std::chrono::milliseconds shutdownWait_;
    const std::function<void()> noticed_;

    mutable std::mutex mutex_;
    std::condition_variable wake_; // an entry queued, or the store is closing
    std::condition_variable idle_; // the queue emptied
    std::deque<TStoredJournalEntry> queue_;
    bool writing_ = true; // until the writer has opened the file
    bool stopping_ = false;
    std::chrono::steady_clock::time_point stopDeadline_;
    std::uint64_t dropped_ = 0;
    bool failureReported_ = false;
    std::vector<TJournalStoreNotice> notices_;

    // The writer thread's own.
    std::unique_ptr<TJournalDatabase> database_;
    std::thread writer_;
};

} // namespace korvinta
