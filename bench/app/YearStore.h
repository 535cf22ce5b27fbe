#pragma once

// A journal store holding a year of entries at a 20-second period (1.6 million), built once per
// benchmark program in the system's temporary folder.

#include "app/JournalDatabase.h"
#include "app/StoredCycles.h"
#include "platform/TempFolder.h"

#include <algorithm>
#include <filesystem>

namespace korvinta {

constexpr std::time_t YearStart = 1766000000;
constexpr std::size_t YearOfEntries = 365 * 24 * 3600 / CyclePeriod; // 1 576 800
constexpr std::time_t YearEnd = YearStart + static_cast<std::time_t>(YearOfEntries) * CyclePeriod;

class YearStore {
public:
    YearStore() {
        TJournalDatabase database(Path(), TJournalDatabase::ReadWrite);
        constexpr std::size_t Chunk = 100000;
        for (std::size_t first = 0; first < YearOfEntries; first += Chunk) {
            database.InsertAll(Entries(YearStart, first, std::min(Chunk, YearOfEntries - first)));
        }
    }
    std::filesystem::path Path() const { return folder_.Path() / "journal.sqlite3"; }

private:
    TempFolder folder_;
};

inline const YearStore& Year() {
    static const YearStore store;
    return store;
}

} // namespace korvinta
