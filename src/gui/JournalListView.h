#pragma once

#include <QAbstractItemView>

class QHeaderView;

namespace korvinta {

// The journal list: one line per entry, all of one height, under a header of columns; no grid or
// row numbers, whole rows selected, cells painted by JournalCellDelegate.
//
// A view of its own, not a table view: a table view keeps a record per row in its row header and
// walks all of them when rows are added, so an entry cost more the longer the journal grew. Here a
// row's place is its number times the line height, and an entry added above the shown lines moves
// what is already drawn down by one line (a move of pixels) and draws only the new line.
//
// Scrolling is by whole lines. Entries added while older ones are shown move them down, as a table
// view does: the first shown line keeps its number.
//
// GUI thread only.
class JournalListView final : public QAbstractItemView {
    Q_OBJECT
public:
    explicit JournalListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    QHeaderView* horizontalHeader() const { return header_; }
    void setColumnHidden(int column, bool hide);
    bool isColumnHidden(int column) const;
    int RowHeight() const { return rowHeight_; }

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

    void rowsInserted(const QModelIndex& parent, int first, int last) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int RowCount() const;
    int FirstShownRow() const;
    // Lines that fit into the viewport whole (at least one).
    int WholeRowsShown() const;
    int RowTop(int row) const { return (row - FirstShownRow()) * rowHeight_; }
    // The next shown column from the visual position 'from' in direction step (±1), or -1.
    int ShownColumn(int from, int step) const;

    QHeaderView* header_;
    int rowHeight_ = 0;
    bool layingOut_ = false;     // updateGeometries changes margins, which lay out again
    bool rowsBarNeeded_ = false; // whether there are more lines than fit
};

} // namespace korvinta
