#pragma once

// What the history page shows for a span of time, read from the journal store in one go: the
// temperature chart, cut down for drawing, and the entries, newest first. Runs on any thread;
// it opens its own read-only connection.

#include "app/HistoryRows.h"
#include "app/JournalDatabase.h"

#include <atomic>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

namespace korvinta {

struct THistory {
    bool StoreMissing = false; // nothing has been stored yet
    std::vector<TTemperaturePoint> Chart;
    std::shared_ptr<const TStoredEntries> Entries = std::make_shared<const TStoredEntries>();
};

// The entries with from <= Time < to and their chart of at most maxPoints points. Raises
// TJournalStoreError when the store cannot be read, and as soon as *cancel turns true.
THistory ReadHistory(const std::filesystem::path& store, std::time_t from, std::time_t to,
                     std::size_t maxPoints, const std::atomic<bool>* cancel = nullptr);

} // namespace korvinta
