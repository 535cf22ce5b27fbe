#pragma once

// The journal store's file: an SQLite database in WAL mode, one transaction per entry, so a
// power cut loses at most the entry being written and never the ones before it. One object is
// one connection, used by one thread at a time: the store's writer has its own, and a reader
// (the history page) opens another.

#include "app/StoredJournalEntry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace korvinta {

// A failure of the store, with the system's reason in what(). Corrupt() tells a file that is
// not a sound journal store (damaged, or not a database at all) from a disk or access failure.
class TJournalStoreError : public std::runtime_error {
public:
    TJournalStoreError(const std::string& message, bool corrupt)
        : std::runtime_error(message), corrupt_(corrupt) {}
    bool Corrupt() const { return corrupt_; }

private:
    bool corrupt_;
};

// Raises the connection's last error as a TJournalStoreError about the file at `path`: the
// system's reason when there is one, and whether the file is damaged.
[[noreturn]] void RaiseStoreError(sqlite3* db, const std::filesystem::path& path);

enum class TJournalOrder : std::uint8_t { OldestFirst, NewestFirst };

// One point of a temperature chart: the mean of the good cycles in a stretch of time.
struct TTemperaturePoint {
    std::time_t Time = 0; // the first cycle of the stretch
    double InternalTemperature = 0;
    double ExternalTemperature = 0;
    double LimitTemperature = 0;
    bool Fault = false; // an air conditioner was at fault in the stretch
    std::size_t Cycles = 0;
};

class TJournalDatabase {
public:
    enum TMode : std::uint8_t { ReadWrite, ReadOnly };

    // ReadWrite creates the folder and the file when missing. Raises TJournalStoreError.
    TJournalDatabase(const std::filesystem::path& path, TMode mode);
    ~TJournalDatabase();
    TJournalDatabase(const TJournalDatabase&) = delete;
    TJournalDatabase& operator=(const TJournalDatabase&) = delete;

    // One transaction: stored completely or not at all.
    void Insert(const TStoredJournalEntry& entry);
    // All in one transaction: for filling a store in bulk.
    void InsertAll(const std::vector<TStoredJournalEntry>& entries);

    // The entries with from <= Time < to.
    std::vector<TStoredJournalEntry> Entries(std::time_t from, std::time_t to,
                                             TJournalOrder order) const;
    // The good cycles with from <= Time < to, oldest first, for drawing: the span cut into
    // maxPoints equal stretches, one point for each stretch that has cycles.
    std::vector<TTemperaturePoint> TemperatureSeries(std::time_t from, std::time_t to,
                                                     std::size_t maxPoints) const;

    std::size_t Count() const;

    // While *cancel is true (it may be set from another thread) every query ends at once with
    // a TJournalStoreError; nullptr never cancels.
    void SetCancel(const std::atomic<bool>* cancel);

private:
    struct TStatement;

    void Execute(const char* sql) const;
    // Reads the layout's version: migrates an older store (read-write) or reads it as it is
    // (read-only); refuses to write a newer one.
    void UseLayout(TMode mode);
    // Raises the connection's last error, with the system's reason when there is one.
    [[noreturn]] void Fail() const;
    std::int64_t TextId(const std::string& text);
    const std::string& Text(std::int64_t id) const;
    void InsertOne(const TStoredJournalEntry& entry);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    bool firstLayout_ = false; // an old store read as it is
    std::unique_ptr<TStatement> insert_;
    std::unique_ptr<TStatement> findText_;
    std::unique_ptr<TStatement> addText_;
    // Texts are few (events, states, numbers): each is stored once and referred to by number.
    std::unordered_map<std::string, std::int64_t> textIds_;
    mutable std::unordered_map<std::int64_t, std::string> texts_;
};

} // namespace korvinta
