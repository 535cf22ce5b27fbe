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
#include <limits>
#include <memory>
#include <optional>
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

// A place in the entries' order: by time, and entries of the same second in the order stored.
struct TJournalKey {
    std::time_t Time = 0;
    std::int64_t Id = 0;
    bool operator==(const TJournalKey&) const = default;
};

// An event as the store keeps it: its text's number and the kind it was written for, and how many
// entries of a selection have it.
struct TStoredEvent {
    std::int64_t TextId = 0;
    TJournalEventKind Kind = jeOther;
    std::string Text;
    std::size_t Count = 0;
};

// The entries a reading covers: From <= Time < To, stored up to LastId (so entries stored later
// do not move the ones already read), and only some events when Events is set.
struct TJournalSelection {
    std::time_t From = 0;
    std::time_t To = 0;
    std::int64_t LastId = std::numeric_limits<std::int64_t>::max();
    std::optional<std::vector<TStoredEvent>> Events;
};

// Every Step-th key of a selection, newest first, starting with the newest; and how many
// entries it has.
struct TJournalKeys {
    std::vector<TJournalKey> Every;
    std::size_t Count = 0;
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
    const std::filesystem::path& Path() const { return path_; }

    // The number of the entry stored last (0 when there is none); later ones have greater ones.
    std::int64_t LastId() const;
    // The events of the selection's entries (its own Events aside), each once, with their counts.
    std::vector<TStoredEvent> Events(const TJournalSelection& selection) const;
    // Every step-th key of the selection's entries, newest first.
    TJournalKeys Keys(const TJournalSelection& selection, std::size_t step) const;
    // At most `limit` of the selection's entries, newest first, from the entry at `first` on.
    std::vector<TStoredJournalEntry> EntriesFrom(const TJournalSelection& selection,
                                                 const TJournalKey& first, std::size_t limit) const;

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
    TStoredJournalEntry ReadEntry(const TStatement& select) const;
    // The WHERE clause of a selection; its parameters are bound by BindSelection.
    std::string SelectionClause(const TJournalSelection& selection) const;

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
