#pragma once

// Stored journal entries as journal rows: the texts as the list showed them when they were
// stored, in the order given (newest first, as the history table reads them a page at a time).

#include "app/JournalRows.h"
#include "app/StoredJournalEntry.h"

#include <memory>
#include <string>
#include <vector>

namespace korvinta {

using TStoredEntries = std::vector<TStoredJournalEntry>;

class THistoryRows final : public TJournalRows {
public:
    explicit THistoryRows(std::shared_ptr<const TStoredEntries> entries);

    std::size_t Count() const override { return entries_->size(); }
    std::string Cell(std::size_t row, int column) const override;
    TJournalEventKind Kind(std::size_t row) const override { return Entry(row).Kind; }
    std::string Detail(std::size_t row) const override;
    const TStoredJournalEntry& Entry(std::size_t row) const { return (*entries_)[row]; }

private:
    std::shared_ptr<const TStoredEntries> entries_;
};

} // namespace korvinta
