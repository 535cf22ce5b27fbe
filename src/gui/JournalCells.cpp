/*
 * Turns a journal row's cells into Qt roles: the cell text, centring for the conditioner columns,
 * colours from JournalCellColours and a tooltip with the event's detail. The captions are centred
 * in the same columns, so each header lines up with its cells.
 */
#include "gui/JournalCells.h"

#include "app/Journal.h"
#include "app/JournalColours.h"
#include "gui/QtColour.h"

namespace korvinta {
namespace {

QVariant Colour(const TJournalRows& rows, std::size_t row, int column, int role) {
    // A sensor reading's colour also depends on its row's limit; every other column passes an
    // empty limit.
    const std::string limit =
        column == JournalSensorColumn ? rows.Cell(row, JournalLimitColumn) : std::string();
    const TCellColours colours =
        JournalCellColours(column, rows.Cell(row, column), limit, rows.Kind(row));
    // One call yields both colours; the role picks one of them.
    const std::optional<TRgb>& colour =
        role == Qt::BackgroundRole ? colours.Background : colours.Text;
    // With no colour, an empty variant leaves the view's default colour.
    return colour ? QVariant(QtBrush(*colour)) : QVariant();
}

} // namespace

QVariant JournalCellData(const TJournalRows& rows, std::size_t row, int column, int role) {
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(rows.Cell(row, column));
    case Qt::TextAlignmentRole:
        // Columns before the first conditioner one return nothing and stay left-aligned.
        return column >= JournalFirstConditionerColumn ? QVariant(Qt::AlignCenter) : QVariant();
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
        return Colour(rows, row, column, role);
    case Qt::ToolTipRole: {
        // Why a request failed, beside its fixed text.
        const std::string detail = column == JournalEventColumn ? rows.Detail(row) : std::string();
        return detail.empty() ? QVariant() : QVariant(QString::fromStdString(detail));
    }
    default:
        return {};
    }
}

QVariant JournalHeaderData(int section, Qt::Orientation orientation, int role) {
    // Vertical headers and sections outside the columns return nothing; this also keeps the
    // captions index in range.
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

} // namespace korvinta
