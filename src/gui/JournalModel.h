#pragma once

#include "app/Journal.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <ctime>

namespace korvinta {

// The journal list's model: the entries of a TJournal, newest first, coloured by the journal's
// colour rules. Adding an entry inserts one row at the top, whatever the journal's length. Each
// entry has a key of its own (JournalCellDelegate::EntryKeyRole) that stays with it as rows move.
class JournalModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit JournalModel(QObject* parent = nullptr);

    void Add(std::time_t when, const TJournalEvent& event, const TSRCParams* params);
    void Clear();
    const TJournal& Journal() const { return journal_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TJournal journal_;
    // Entries of the journal before the last clearing: keys go on from there, never reused.
    std::uint64_t keyBase_ = 0;
};

} // namespace korvinta
