#include "app/JournalStore.h"

#include "platform/AsideName.h"

#include <unistd.h>

#include <system_error>
#include <utility>

namespace korvinta {
namespace {

// A store file this account can neither read nor write, in a folder it can write to.
bool Unusable(const std::filesystem::path& path) {
    return ::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), R_OK | W_OK) != 0 &&
           ::access(path.parent_path().c_str(), W_OK | X_OK) == 0;
}

} // namespace

TJournalStore::TJournalStore(std::filesystem::path path, std::size_t capacity,
                             std::chrono::milliseconds shutdownWait, std::function<void()> noticed)
    : path_(std::move(path)), capacity_(capacity), shutdownWait_(shutdownWait),
      noticed_(std::move(noticed)) {
    writer_ = std::thread([this] { Run(); });
}

TJournalStore::~TJournalStore() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        stopDeadline_ = std::chrono::steady_clock::now() + shutdownWait_;
    }
    wake_.notify_all();
    // The writer gives up at the deadline; what it is writing then is one transaction, bounded
    // by the database's busy wait.
    writer_.join();
}

bool TJournalStore::Append(TStoredJournalEntry entry) {
    {
        std::unique_lock lock(mutex_);
        if (queue_.size() >= capacity_) {
            ++dropped_;
            lock.unlock();
            AddNotice({TJournalStoreNotice::Failed, "запись на диск не успевает за журналом", {}});
            return false;
        }
        queue_.push_back(std::move(entry));
    }
    wake_.notify_one();
    return true;
}

bool TJournalStore::Flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return queue_.empty() && !writing_; });
}

std::vector<TJournalStoreNotice> TJournalStore::TakeNotices() {
    const std::lock_guard lock(mutex_);
    return std::exchange(notices_, {});
}

std::uint64_t TJournalStore::Dropped() const {
    const std::lock_guard lock(mutex_);
    return dropped_;
}

void TJournalStore::Run() {
    // Opened here, not in the constructor: a large or damaged file never holds up the window.
    Open();
    std::unique_lock lock(mutex_);
    writing_ = false;
    idle_.notify_all();
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            break;
        }
        if (stopping_ && std::chrono::steady_clock::now() >= stopDeadline_) {
            dropped_ += queue_.size();
            queue_.clear();
            break;
        }
        const TStoredJournalEntry entry = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        Write(entry);
        lock.lock();
        writing_ = false;
        if (queue_.empty()) {
            idle_.notify_all();
        }
    }
    idle_.notify_all();
    lock.unlock();
    database_.reset();
}

void TJournalStore::Write(const TStoredJournalEntry& entry) {
    // After a failure the file is opened afresh: the disk may have come back.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!database_ && !Open()) {
            break;
        }
        try {
            database_->Insert(entry);
            return;
        } catch (const TJournalStoreError& error) {
            database_.reset();
            // A file found damaged while writing is moved aside and the entry goes to a new one.
            if (!error.Corrupt() || !MoveAside(error.what())) {
                ReportFailure(error.what());
                break;
            }
        }
    }
    const std::lock_guard lock(mutex_);
    ++dropped_;
}

bool TJournalStore::Open() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            database_ = std::make_unique<TJournalDatabase>(path_, TJournalDatabase::ReadWrite);
            return true;
        } catch (const TJournalStoreError& error) {
            if (attempt > 0 || !(error.Corrupt() || Unusable(path_)) || !MoveAside(error.what())) {
                ReportFailure(error.what());
                return false;
            }
        }
    }
    return false;
}

bool TJournalStore::MoveAside(const std::string& reason) {
    const std::filesystem::path aside = AsideName(path_, ".", ".corrupt");
    std::error_code error;
    std::filesystem::rename(path_, aside, error);
    if (error) {
        ReportFailure(reason + "; " + aside.string() + ": " + error.message());
        return false;
    }
    // The write-ahead log belongs to the damaged file; the shared-memory index is rebuilt.
    std::filesystem::rename(path_.string() + "-wal", aside.string() + "-wal", error);
    std::filesystem::remove(path_.string() + "-shm", error);
    AddNotice({TJournalStoreNotice::MovedAside, reason, aside});
    return true;
}

void TJournalStore::ReportFailure(const std::string& reason) {
    AddNotice({TJournalStoreNotice::Failed, reason, {}});
}

void TJournalStore::AddNotice(TJournalStoreNotice notice) {
    {
        const std::lock_guard lock(mutex_);
        if (notice.Kind == TJournalStoreNotice::Failed) {
            if (failureReported_) {
                return;
            }
            failureReported_ = true;
        }
        notices_.push_back(std::move(notice));
    }
    if (noticed_) {
        noticed_();
    }
}

} // namespace korvinta
