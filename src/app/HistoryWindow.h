#pragma once

// The rows of the history table for one span, as a window over the journal store: how many there
// are and where each page of them starts, newest first, so any page is read on its own when it is
// shown. It holds a key per page, never the rows: a year of entries costs about a hundred
// kilobytes. A value: made on a pool thread, then only read.

#include "app/JournalDatabase.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace korvinta {

class THistoryWindow {
public:
    static constexpr std::size_t PageSize = 256;

    THistoryWindow() = default;
    THistoryWindow(TJournalSelection selection, TJournalKeys keys)
        : selection_(std::move(selection)), keys_(std::move(keys)) {}

    std::size_t Count() const { return keys_.Count; }
    std::size_t PageCount() const { return keys_.Every.size(); }
    static std::size_t PageOf(std::size_t row) { return row / PageSize; }
    static std::size_t FirstRow(std::size_t page) { return page * PageSize; }
    // The rows of page `page`: PageSize, fewer on the last.
    std::size_t RowsOn(std::size_t page) const;

    const TJournalSelection& Selection() const { return selection_; }
    // The newest entry of page `page`.
    const TJournalKey& PageStart(std::size_t page) const { return keys_.Every.at(page); }

private:
    TJournalSelection selection_;
    TJournalKeys keys_;
};

} // namespace korvinta
