#pragma once

// How a journal list shows its rows: the cells' texts, alignment and colours, and the column
// captions. Shared by the window's journal and the history table, so both look the same.

#include "app/JournalRows.h"

#include <QVariant>

#include <cstddef>

namespace korvinta {

// What a model's data() returns for a cell of `rows`.
QVariant JournalCellData(const TJournalRows& rows, std::size_t row, int column, int role);

// What a model's headerData() returns for the journal's columns.
QVariant JournalHeaderData(int section, Qt::Orientation orientation, int role);

} // namespace korvinta
