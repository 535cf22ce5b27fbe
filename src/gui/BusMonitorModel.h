#pragma once

#include "app/BusFrameAssembler.h"

#include <QAbstractTableModel>

#include <cstddef>
#include <vector>

namespace korvinta {

// The bus monitor's list: the last frames, oldest at the top, in a ring of fixed capacity. New
// lines go to the bottom; once the ring is full, as many of the oldest leave the top.
class BusMonitorModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr std::size_t DefaultCapacity = 10000;
    enum Column { TimeColumn, DirectionColumn, BytesColumn, ResultColumn, ColumnCount };

    explicit BusMonitorModel(QObject* parent = nullptr, std::size_t capacity = DefaultCapacity);

    void Append(std::vector<TBusMonitorLine> lines);
    void Clear();
    // The lines in order, for saving.
    std::vector<TBusMonitorLine> Lines() const;
    const TBusMonitorLine& Line(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::size_t capacity_;
    std::vector<TBusMonitorLine> slots_; // grows to the capacity, then is reused
    std::size_t first_ = 0;              // slot of the oldest line
    std::size_t size_ = 0;
};

} // namespace korvinta
