/*
 * Holds the journal's entries for the list views, newest at row 0. Add wraps the journal's own Add
 * in a one-row insert at the top, so a view moves its rows instead of re-reading them. Clear
 * resets the whole model. data answers the entry-key role itself and passes every other role to
 * JournalCellData.
 */
#include "gui/JournalModel.h"

#include "gui/JournalCellDelegate.h"
#include "gui/JournalCells.h"

namespace korvinta {

JournalModel::JournalModel(QObject* parent) : QAbstractTableModel(parent) {}

void JournalModel::Add(std::time_t when, const TJournalEvent& event, const TSRCParams* params) {
    // Row 0 is the newest entry, so the new entry always lands at the top, whatever the journal's
    // length.
    beginInsertRows({}, 0, 0);
    journal_.Add(when, event, params);
    endInsertRows();
}

void JournalModel::Clear() {
    beginResetModel();
    // Keys continue across clearings. For example, five entries hold keys 0 to 4; after Clear
    // keyBase_ is 5, and the next entry gets 5 + 1 - 1 - 0 = 5.
    keyBase_ += journal_.Count();
    journal_.Clear();
    endResetModel();
}

int JournalModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(journal_.Count());
}

int JournalModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : JournalColumnCount;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (role == JournalCellDelegate::EntryKeyRole) {
        // The oldest entry is 0: a key stays as newer entries come on top.
        return QVariant::fromValue<qulonglong>(keyBase_ + journal_.Count() - 1 -
                                               static_cast<std::size_t>(index.row()));
    }
    // Every other role is answered from the journal by row and column; the model adds nothing of
    // its own.
    return JournalCellData(journal_, static_cast<std::size_t>(index.row()), index.column(), role);
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return JournalHeaderData(section, orientation, role);
}

} // namespace korvinta
