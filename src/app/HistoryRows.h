#pragma once

// Stored journal entries as journal rows: the texts as the list showed them when they were
// stored, newest first, all of them or only those of one event. The operator's acts, whose every
// text differs, are picked by their kind's group ("Изменён период переключения"). A filtered view
// shares the entries with the view it came from.

#include "app/JournalRows.h"
#include "app/StoredJournalEntry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvinta {

using TStoredEntries = std::vector<TStoredJournalEntry>;

class THistoryRows final : public TJournalRows {
public:
    // `newestFirst` as TJournalDatabase::Entries gives them with TJournalOrder::NewestFirst.
    explicit THistoryRows(std::shared_ptr<const TStoredEntries> newestFirst);
    // Only the entries whose event, or whose kind's group, is `event`.
    THistoryRows(std::shared_ptr<const TStoredEntries> newestFirst, const std::string& event);

    std::size_t Count() const override { return rows_.size(); }
    std::string Cell(std::size_t row, int column) const override;
    TJournalEventKind Kind(std::size_t row) const override { return Entry(row).Kind; }
    std::string Detail(std::size_t row) const override;
    const TStoredJournalEntry& Entry(std::size_t row) const { return (*entries_)[rows_[row]]; }
    // All the entries, whatever the filter.
    const std::shared_ptr<const TStoredEntries>& Entries() const { return entries_; }

    // What the filter offers for all the entries, each once, in alphabetical order: the event
    // texts, and the groups of the operator's acts.
    std::vector<std::string> Events() const;

private:
    std::shared_ptr<const TStoredEntries> entries_;
    std::vector<std::uint32_t> rows_; // indices into entries_
};

} // namespace korvinta
