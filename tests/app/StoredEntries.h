#pragma once

// Journal entries for the store's tests: numbered, so a test can tell which ones arrived.

#include "app/HistoryReader.h"
#include "app/JournalDatabase.h"
#include "app/StoredJournalEntry.h"

#include <sqlite3.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace korvinta {

// Entry `i` at time `start + 20 i`: every third one without a record, every fifth with an air
// conditioner at fault, temperatures that move with i.
inline TStoredJournalEntry NumberedEntry(int i, std::time_t start = 1797431103) {
    TStoredJournalEntry entry;
    entry.Time = start + 20 * static_cast<std::time_t>(i);
    entry.TimeText = "16.12.2026 " + std::to_string(i);
    entry.Event = "Запрос параметров " + std::to_string(i);
    if (i % 3 != 0) {
        TStoredCycle cycle;
        cycle.ConditionerCount = 6;
        cycle.LimitTemperature = 40;
        cycle.InternalTemperature = static_cast<std::int16_t>(20 + i % 7);
        cycle.ExternalTemperature = static_cast<std::int16_t>(-5 - i % 11);
        cycle.SensorMode = static_cast<std::uint8_t>(i % 3);
        cycle.SwitchPeriod = 2;
        cycle.FirmwareVersion = 0x0102;
        for (std::size_t n = 0; n < cycle.UnitStates.size(); ++n) {
            cycle.UnitStates[n] = n < 6 ? static_cast<std::int32_t>((i + n) % 2) : 255;
        }
        if (i % 5 == 0) {
            cycle.UnitStates[1] = 2;
        }
        entry.Cycle = cycle;
        for (std::size_t n = 0; n < entry.States.size(); ++n) {
            entry.States[n] = cycle.UnitStates[n] == 1 ? "Работа" : "Стоп";
        }
        entry.Limit = std::to_string(cycle.LimitTemperature);
        entry.Sensor = std::to_string(cycle.ExternalTemperature);
    }
    return entry;
}

// The result of PRAGMA integrity_check: "ok" for a sound file.
inline std::string IntegrityCheck(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        } else {
            result = sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

// Every entry of a store, oldest first.
inline std::vector<TStoredJournalEntry> AllEntries(const std::filesystem::path& path) {
    return TJournalDatabase(path, TJournalDatabase::ReadOnly)
        .Entries(0, std::numeric_limits<std::time_t>::max(), TJournalOrder::OldestFirst);
}

// The names the history's event filter offers for a span, in order.
inline std::vector<std::string> FilterItems(const THistorySpan& span) {
    std::vector<std::string> names;
    for (const THistoryEventItem& item : span.Items) {
        names.push_back(item.Name);
    }
    return names;
}

// Another program holding the store for itself (exclusive locking mode, a transaction open)
// until Release or the end of the lock.
class TStoreLock {
public:
    explicit TStoreLock(const std::filesystem::path& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK ||
            sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr,
                         nullptr) != SQLITE_OK) {
            error_ = sqlite3_errmsg(db_);
        }
    }
    ~TStoreLock() { Release(); }
    TStoreLock(const TStoreLock&) = delete;
    TStoreLock& operator=(const TStoreLock&) = delete;

    // Empty when the store is held.
    const std::string& Error() const { return error_; }
    void Release() {
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
    std::string error_;
};

} // namespace korvinta
