/*
 * Serves the rows of a whole history window while keeping one page, read through the shared
 * reader; each cell, kind or detail fetches its page first, then indexes into it.
 */
#include "app/HistoryWindowRows.h"

namespace korvinta {

THistoryWindowRows::THistoryWindowRows(std::shared_ptr<THistoryReader> reader,
                                       std::shared_ptr<const THistoryWindow> window)
    : reader_(std::move(reader)), window_(std::move(window)) {}

const THistoryRows& THistoryWindowRows::PageOf(std::size_t row) const {
    const std::size_t page = THistoryWindow::PageOf(row);
    // Rows asked for in order read each page once; moving back and forth between pages reads them
    // again each time.
    if (!rows_ || page != page_) {
        rows_.reset();
        rows_.emplace(
            std::make_shared<const TStoredEntries>(reader_->Page(*window_, page, nullptr)));
        page_ = page;
    }
    return *rows_;
}

std::string THistoryWindowRows::Cell(std::size_t row, int column) const {
    // PageOf runs before the argument is evaluated, so page_ already names the page holding row.
    return PageOf(row).Cell(row - THistoryWindow::FirstRow(page_), column);
}

TJournalEventKind THistoryWindowRows::Kind(std::size_t row) const {
    return PageOf(row).Kind(row - THistoryWindow::FirstRow(page_));
}

std::string THistoryWindowRows::Detail(std::size_t row) const {
    return PageOf(row).Detail(row - THistoryWindow::FirstRow(page_));
}

} // namespace korvinta
