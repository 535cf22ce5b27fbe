/*
 * Sizes one page: of 600 rows, page 2 starts at row 512 and holds 88.
 */
#include "app/HistoryWindow.h"

#include <algorithm>

namespace korvinta {

std::size_t THistoryWindow::RowsOn(std::size_t page) const {
    const std::size_t first = FirstRow(page);
    return first >= Count() ? 0 : std::min(PageSize, Count() - first);
}

} // namespace korvinta
