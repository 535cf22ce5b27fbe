#include "gui/JournalModel.h"

#include "app/JournalColours.h"
#include "gui/QtColour.h"

namespace korvinta {

JournalModel::JournalModel(QObject* parent) : QAbstractTableModel(parent) {}

void JournalModel::Add(std::time_t when, std::string_view event, const TSRCParams* params) {
    beginInsertRows({}, 0, 0);
    journal_.Add(when, event, params);
    endInsertRows();
}

void JournalModel::Clear() {
    beginResetModel();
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
    const auto row = static_cast<std::size_t>(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(journal_.Cell(row, column));
    case Qt::TextAlignmentRole:
        return column >= JournalFirstConditionerColumn ? QVariant(Qt::AlignCenter) : QVariant();
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
        return Colour(row, column, role);
    default:
        return {};
    }
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= JournalColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromStdString(JournalCaptions()[static_cast<std::size_t>(section)]);
    }
    if (role == Qt::TextAlignmentRole && section >= JournalFirstConditionerColumn) {
        return QVariant(Qt::AlignCenter);
    }
    return {};
}

QVariant JournalModel::Colour(std::size_t row, int column, int role) const {
    const std::string limit =
        column == JournalSensorColumn ? journal_.Cell(row, JournalLimitColumn) : std::string();
    const TCellColours colours = JournalCellColours(column, journal_.Cell(row, column), limit);
    const std::optional<TRgb>& colour =
        role == Qt::BackgroundRole ? colours.Background : colours.Text;
    return colour ? QVariant(QtBrush(*colour)) : QVariant();
}

} // namespace korvinta
