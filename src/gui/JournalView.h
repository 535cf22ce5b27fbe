#pragma once

class QTableView;

namespace korvinta {

// Makes a table view a journal list: one line per entry of a fixed height, no grid or row
// numbers, whole rows selected, cells painted by JournalCellDelegate. A table view because its
// rows cost nothing to lay out: adding an entry to a list of a million costs what it costs to a
// list of a thousand.
void SetUpJournalView(QTableView& view);

} // namespace korvinta
