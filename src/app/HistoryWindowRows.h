#pragma once

// All the rows of a history window as journal rows, read from the store a page at a time as they
// are asked for: what saving the history table writes, however long its span, holding one page.
// Used by one thread at a time (the save's); the reader is shared with the table.

#include "app/HistoryReader.h"
#include "app/HistoryRows.h"
#include "app/HistoryWindow.h"
#include "app/JournalRows.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace korvinta {

class THistoryWindowRows final : public TJournalRows {
public:
    THistoryWindowRows(std::shared_ptr<THistoryReader> reader,
                       std::shared_ptr<const THistoryWindow> window);

    std::size_t Count() const override { return window_->Count(); }
    // Raise TJournalStoreError when the page cannot be read.
    std::string Cell(std::size_t row, int column) const override;
    TJournalEventKind Kind(std::size_t row) const override;
    std::string Detail(std::size_t row) const override;

private:
    // The page holding `row`, read when it is not the one kept.
    const THistoryRows& PageOf(std::size_t row) const;

    const std::shared_ptr<THistoryReader> reader_;
    const std::shared_ptr<const THistoryWindow> window_;
    mutable std::size_t page_ = 0;
    mutable std::optional<THistoryRows> rows_;
};

} // namespace korvinta
