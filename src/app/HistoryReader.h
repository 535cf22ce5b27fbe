#pragma once

// The history page's reading of the journal store: one read-only connection, kept for as long as
// a span is shown, so its rows are read a page at a time when they are shown, and saved the same
// way. The page's reading, its table's pages and a save run on pool threads and may overlap: the
// connection serves one of them at a time (a lock), each with its own cancel flag, which ends
// its query at once when set.

#include "app/HistoryRows.h"
#include "app/HistoryWindow.h"
#include "app/JournalDatabase.h"

#include <atomic>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvinta {

// What the event filter offers: an event text, or the group of the operator's acts
// ("Изменён период переключения"), whose every text differs; with the stored events behind it.
struct THistoryEventItem {
    std::string Name;
    std::vector<TStoredEvent> Events;
    std::size_t Count = 0;
};

// A span's entries as stored when it was read, and the filter's items for them, alphabetical.
struct THistorySpan {
    TJournalSelection All;
    std::size_t Count = 0;
    std::vector<THistoryEventItem> Items;
};

class THistoryReader {
public:
    // Opens the store read-only. It and each reading below raise TJournalStoreError when the
    // store cannot be read, and as soon as *cancel turns true (nullptr never cancels).
    explicit THistoryReader(const std::filesystem::path& store);

    // The entries stored so far with from <= Time < to, and their events.
    THistorySpan Span(std::time_t from, std::time_t to, const std::atomic<bool>* cancel);
    // The span's good cycles cut into at most maxPoints points for drawing.
    std::vector<TTemperaturePoint> Chart(const THistorySpan& span, std::size_t maxPoints,
                                         const std::atomic<bool>* cancel);
    // The span's entries of the filter item `item` (all of them when it is empty or not in the
    // span), counted and cut into pages.
    THistoryWindow Window(const THistorySpan& span, const std::string& item,
                          const std::atomic<bool>* cancel);
    // The rows of page `page` of `window`, newest first.
    TStoredEntries Page(const THistoryWindow& window, std::size_t page,
                        const std::atomic<bool>* cancel);

private:
    std::mutex mutex_;
    TJournalDatabase database_; // guarded by mutex_
};

} // namespace korvinta
