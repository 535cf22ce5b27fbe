#pragma once

// What the history page reads when a span is chosen: the temperature chart, cut down for drawing,
// the event filter's items, and the table's rows as a window over the store with its first page
// read, so the table shows at once and reads the other pages as they are shown. Runs on a pool
// thread.

#include "app/HistoryReader.h"
#include "app/HistoryWindow.h"

#include <atomic>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korvinta {

// The table's rows: the window, and its first page.
struct THistoryTable {
    std::shared_ptr<const THistoryWindow> Window = std::make_shared<const THistoryWindow>();
    TStoredEntries FirstPage;
};

struct THistory {
    bool StoreMissing = false; // nothing has been stored yet
    std::vector<TTemperaturePoint> Chart;
    THistorySpan Span;
    std::shared_ptr<THistoryReader> Reader; // reads the other pages; none when StoreMissing
    THistoryTable Table;
};

// The span from <= Time < to with its chart of at most maxPoints points, and the table showing
// the filter item `item` (all the entries when it is empty or not in the span). Raises
// TJournalStoreError when the store cannot be read, and as soon as *cancel turns true.
THistory ReadHistory(const std::filesystem::path& store, std::time_t from, std::time_t to,
                     std::size_t maxPoints, const std::string& item,
                     const std::atomic<bool>* cancel = nullptr);

// The table of the span for another filter item.
THistoryTable ReadHistoryTable(THistoryReader& reader, const THistorySpan& span,
                               const std::string& item, const std::atomic<bool>* cancel = nullptr);

} // namespace korvinta
