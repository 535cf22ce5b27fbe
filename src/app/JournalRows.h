#pragma once

// What the journal writers and lists read: rows newest first, each of the thirteen journal
// columns as the text the list shows. The window's journal is one; stored history is another.

#include "app/JournalEvent.h"

#include <cstddef>
#include <string>

namespace korvinta {

class TJournalRows {
public:
    virtual ~TJournalRows() = default;

    virtual std::size_t Count() const = 0;
    // Row 0 is the newest.
    virtual std::string Cell(std::size_t row, int column) const = 0;
    // The kind of the row's event, and why it failed (empty unless it did).
    virtual TJournalEventKind Kind(std::size_t row) const = 0;
    virtual std::string Detail(std::size_t row) const = 0;

protected:
    TJournalRows() = default;
    TJournalRows(const TJournalRows&) = default;
    TJournalRows& operator=(const TJournalRows&) = default;
};

} // namespace korvinta
