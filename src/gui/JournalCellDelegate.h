#pragma once

#include <QCache>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace korvinta {

// Paints the cells of a journal list: background, text in its colour and alignment, cut to the
// cell with "…". A new entry on top moves every shown row down, so each of them is painted
// again; laying out text is what costs, so each cell's laid-out text is kept by the entry's
// key (the model's EntryKeyRole, which stays with the entry while rows move) and only the new
// entry's cells are laid out.
class JournalCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // A model role: a number of the entry's own, never reused for another entry.
    static constexpr int EntryKeyRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    struct LaidOut {
        int Width = 0; // the cell's text width it was cut for
        QFont Font;
        QStaticText Text;
    };
    // About ten screens of cells.
    static constexpr int CachedCells = 8192;

    const QStaticText& Text(const QStyleOptionViewItem& option, const QModelIndex& index,
                            int width) const;

    mutable QCache<quint64, LaidOut> laidOut_{CachedCells};
};

} // namespace korvinta
