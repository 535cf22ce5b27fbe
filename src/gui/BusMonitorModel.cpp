/*
 * Keeps the last capacity_ bus lines in a ring over slots_. first_ is the slot of the top row and
 * size_ the row count, so row r is in slot (first_ + r) % capacity_. Append first announces the
 * rows leaving the top, then the rows joining the bottom, so attached views stay in step. data
 * turns each line into display text, red for failed results and monospace for bytes.
 */
#include "gui/BusMonitorModel.h"

#include "app/BusMonitorText.h"
#include "app/Colours.h"
#include "gui/QtColour.h"

#include <QFont>

#include <algorithm>

namespace korvinta {

BusMonitorModel::BusMonitorModel(QObject* parent, std::size_t capacity)
    : QAbstractTableModel(parent), capacity_(std::max<std::size_t>(capacity, 1)) {}

void BusMonitorModel::Append(std::vector<TBusMonitorLine> lines) {
    if (lines.empty()) {
        return;
    }
    // More than the ring holds: only the newest count.
    if (lines.size() > capacity_) {
        // Example: with capacity 4, a batch of 6 lines keeps its last 4.
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(capacity_));
    }
    if (size_ + lines.size() > capacity_) {
        // Example: capacity 4, size 3 and 2 new lines give leaving = 1, so row 0 goes and first_
        // moves one slot on.
        const std::size_t leaving = size_ + lines.size() - capacity_;
        beginRemoveRows({}, 0, static_cast<int>(leaving) - 1);
        first_ = (first_ + leaving) % capacity_;
        size_ -= leaving;
        endRemoveRows();
    }
    beginInsertRows({}, static_cast<int>(size_), static_cast<int>(size_ + lines.size()) - 1);
    for (TBusMonitorLine& line : lines) {
        // Slots are taken in order until the ring is full, so the next one is at most one past
        // the end.
        const std::size_t slot = (first_ + size_) % capacity_;
        if (slot == slots_.size()) {
            slots_.push_back(std::move(line));
        } else {
            slots_[slot] = std::move(line);
        }
        ++size_;
    }
    endInsertRows();
}

void BusMonitorModel::Clear() {
    beginResetModel();
    // slots_ is emptied too, so the ring refills by push_back from slot 0.
    slots_.clear();
    first_ = 0;
    size_ = 0;
    endResetModel();
}

std::vector<TBusMonitorLine> BusMonitorModel::Lines() const {
    std::vector<TBusMonitorLine> lines;
    lines.reserve(size_);
    for (int row = 0; row < rowCount(); ++row) {
        lines.push_back(Line(row));
    }
    return lines;
}

const TBusMonitorLine& BusMonitorModel::Line(int row) const {
    // row is not checked here; callers keep it below rowCount().
    return slots_[(first_ + static_cast<std::size_t>(row)) % capacity_];
}

int BusMonitorModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(size_);
}

int BusMonitorModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BusMonitorModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TBusMonitorLine& line = Line(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case TimeColumn:
            return QString::fromStdString(BusMonitorTimeText(line.Stamp));
        case DirectionColumn:
            return QString::fromStdString(BusMonitorDirectionText(line.Sent));
        case BytesColumn:
            return QString::fromStdString(BusMonitorBytesText(line.Bytes, line.HeaderSize));
        case ResultColumn:
            return QString::fromStdString(line.Result);
        default:
            return {};
        }
    }
    // Only the result cell of a failed line is coloured; other cells keep the view's default.
    if (role == Qt::ForegroundRole && index.column() == ResultColumn && !line.Ok) {
        return QtBrush(Red);
    }
    if (role == Qt::FontRole && index.column() == BytesColumn) {
        return QFont(QStringLiteral("monospace"));
    }
    return {};
}

QVariant BusMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const char* const captions[ColumnCount] = {"Время", "Направление", "Байты", "Результат"};
    // Sections outside the four columns get an empty variant.
    return section >= 0 && section < ColumnCount ? QString(captions[section]) : QVariant();
}

} // namespace korvinta
