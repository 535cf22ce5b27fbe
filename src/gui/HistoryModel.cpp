#include "gui/HistoryModel.h"

#include "app/Journal.h"
#include "gui/JournalCells.h"

namespace korvinta {

HistoryModel::HistoryModel(QObject* parent)
    : QAbstractTableModel(parent),
      rows_(std::make_shared<const THistoryRows>(std::make_shared<const TStoredEntries>())) {}

void HistoryModel::SetRows(std::shared_ptr<const THistoryRows> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_->Count());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : JournalColumnCount;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    return JournalCellData(*rows_, static_cast<std::size_t>(index.row()), index.column(), role);
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return JournalHeaderData(section, orientation, role);
}

} // namespace korvinta
