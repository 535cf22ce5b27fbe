#pragma once

#include "app/HistoryRows.h"

#include <QAbstractTableModel>

#include <memory>

namespace korvinta {

// The history table's model: stored entries shown as the journal list shows its own.
class HistoryModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HistoryModel(QObject* parent = nullptr);

    void SetRows(std::shared_ptr<const THistoryRows> rows);
    const std::shared_ptr<const THistoryRows>& Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::shared_ptr<const THistoryRows> rows_;
};

} // namespace korvinta
