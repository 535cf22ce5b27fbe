/*
 * A flat view of one line per model row, all lines of the same height, under its own horizontal
 * header. The vertical bar counts rows, not pixels: its value is the first row shown and its range
 * ends at the row count minus the whole rows shown. Hit tests, selection, painting and scrolling
 * therefore all find a row as the first shown row plus y divided by rowHeight_. Columns scroll by
 * the pixel through the header's offset, and paintEvent hands each cell under the dirty rect to
 * its delegate. New rows move the lines already drawn instead of drawing them all again.
 */
#include "gui/JournalListView.h"

#include "gui/JournalCellDelegate.h"
#include "gui/SteadyScrollBar.h"

#include <QEvent>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace korvinta {
namespace {

// Pixels a press on a horizontal scroll arrow moves.
constexpr int ColumnScrollStep = 20;

} // namespace

JournalListView::JournalListView(QWidget* parent)
    : QAbstractItemView(parent), header_(new QHeaderView(Qt::Horizontal, this)) {
    // Font height plus four, as changeEvent computes it again: a 16-pixel font gives 20-pixel
    // lines.
    rowHeight_ = fontMetrics().height() + 4;
    auto* rows = new SteadyScrollBar(Qt::Vertical, this);
    setVerticalScrollBar(rows);
    // The scroll area lays itself out again at every change of a bar's range (its own private
    // slot, named here), and that draws the bars again. Growing by a line at a time, the list
    // needs it only when its bar comes or goes (updateGeometries). Were the slot ever renamed, Qt
    // would warn and the bar would only be drawn more often.
    disconnect(rows, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
    setItemDelegate(new JournalCellDelegate(this));
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(ScrollPerPixel);
    // Per item, so the vertical bar's value is a row number, which FirstShownRow relies on.
    setVerticalScrollMode(ScrollPerItem);
    header_->setObjectName(QStringLiteral("JournalHeader"));
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setHighlightSections(false);
    header_->setFocusPolicy(Qt::NoFocus);
    // A resized column changes the header's length, and with it the horizontal range and every
    // cell to its right.
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    connect(header_, &QHeaderView::sectionCountChanged, this, [this] { updateGeometries(); });
}

void JournalListView::setModel(QAbstractItemModel* model) {
    QAbstractItemView::setModel(model);
    // The header takes its sections from the same model.
    header_->setModel(model);
    updateGeometries();
}

void JournalListView::setColumnHidden(int column, bool hide) {
    header_->setSectionHidden(column, hide);
}

bool JournalListView::isColumnHidden(int column) const {
    return header_->isSectionHidden(column);
}

int JournalListView::RowCount() const {
    return model() != nullptr ? model()->rowCount(rootIndex()) : 0;
}

int JournalListView::FirstShownRow() const {
    return verticalScrollBar()->value();
}

int JournalListView::WholeRowsShown() const {
    // Only whole lines count, and at least one, so page steps still move in a very short viewport:
    // 210 pixels of 20-pixel lines give 10.
    return std::max(1, viewport()->height() / rowHeight_);
}

int JournalListView::ShownColumn(int from, int step) const {
    // Walks visual positions from `from` in steps of `step`, skipping hidden sections; -1 when it
    // runs off either end.
    for (int visual = from; visual >= 0 && visual < header_->count(); visual += step) {
        if (!header_->isSectionHidden(header_->logicalIndex(visual))) {
            return visual;
        }
    }
    return -1;
}

QRect JournalListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.parent() != rootIndex() || isIndexHidden(index)) {
        return {};
    }
    return {header_->sectionViewportPosition(index.column()), RowTop(index.row()),
            header_->sectionSize(index.column()), rowHeight_};
}

void JournalListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.parent() != rootIndex()) {
        return;
    }
    const int row = index.row();
    const int shown = WholeRowsShown();
    const int first = FirstShownRow();
    // Starts at the first shown row, so EnsureVisible leaves a row already in view where it is.
    int target = first;
    switch (hint) {
    case PositionAtTop:
        target = row;
        break;
    case PositionAtBottom:
        // With 10 whole lines, row 25 at the bottom puts row 16 first; a target below 0 is clamped
        // by the bar's range.
        target = row - shown + 1;
        break;
    case PositionAtCenter:
        target = row - shown / 2;
        break;
    case EnsureVisible:
        if (row < first) {
            target = row;
        } else if (row >= first + shown) {
            target = row - shown + 1;
        }
        break;
    }
    verticalScrollBar()->setValue(target);
    if (isIndexHidden(index)) {
        return;
    }
    QScrollBar* columns = horizontalScrollBar();
    const int left = header_->sectionPosition(index.column());
    const int right = left + header_->sectionSize(index.column());
    const int width = viewport()->width();
    // A column left of the view is brought to the left edge, and one right of it to the right
    // edge. A column wider than the view shows its left edge, through the min.
    if (left < columns->value()) {
        columns->setValue(left);
    } else if (right > columns->value() + width) {
        columns->setValue(std::min(left, right - width));
    }
}

QModelIndex JournalListView::indexAt(const QPoint& point) const {
    if (point.y() < 0) {
        return {};
    }
    // With row 40 first and 20-pixel lines, y = 45 gives row 42; the header gives -1 for an x past
    // the last column.
    const int row = FirstShownRow() + point.y() / rowHeight_;
    const int column = header_->logicalIndexAt(point.x());
    if (row >= RowCount() || column < 0) {
        return {};
    }
    return model()->index(row, column, rootIndex());
}

QModelIndex JournalListView::moveCursor(CursorAction cursorAction,
                                        Qt::KeyboardModifiers /*modifiers*/) {
    const int rows = RowCount();
    const QModelIndex current = currentIndex();
    // Keeps the current column while it is shown; otherwise it takes the first shown one in visual
    // order, and -1 when none is shown.
    int column = current.isValid() && !isIndexHidden(current)
                     ? current.column()
                     : header_->logicalIndex(ShownColumn(0, 1));
    if (rows == 0 || column < 0) {
        return {};
    }
    // With no current cell, any key lands on the first row.
    if (!current.isValid()) {
        return model()->index(0, column, rootIndex());
    }
    int row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= WholeRowsShown();
        break;
    case MovePageDown:
        row += WholeRowsShown();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight: {
        const int step = cursorAction == MoveLeft ? -1 : 1;
        // Left and right skip hidden columns; at either end the column stays.
        const int visual = ShownColumn(header_->visualIndex(column) + step, step);
        if (visual >= 0) {
            column = header_->logicalIndex(visual);
        }
        break;
    }
    }
    // Clamped, so Page Down near the end lands on the last row and Page Up near the top on the
    // first.
    return model()->index(std::clamp(row, 0, rows - 1), column, rootIndex());
}

int JournalListView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int JournalListView::verticalOffset() const {
    // The base class wants pixels: row 40 first with 20-pixel lines is an offset of 800.
    return FirstShownRow() * rowHeight_;
}

bool JournalListView::isIndexHidden(const QModelIndex& index) const {
    return header_->isSectionHidden(index.column());
}

void JournalListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const int rows = RowCount();
    if (rows == 0) {
        return;
    }
    // Whatever its width, the rectangle selects whole rows across every column.
    const QRect area = rect.normalized();
    // Rows above the viewport (a drag upwards) count from the first shown one.
    const auto rowAt = [this, rows](int y) {
        // A point above the viewport counts as the row before the first shown one, clamped to row
        // 0.
        const int row = FirstShownRow() + (y >= 0 ? y / rowHeight_ : -1);
        return std::clamp(row, 0, rows - 1);
    };
    const QModelIndex root = rootIndex();
    const QItemSelection selection(
        model()->index(rowAt(area.top()), 0, root),
        model()->index(rowAt(area.bottom()), model()->columnCount(root) - 1, root));
    selectionModel()->select(selection, command);
}

QRegion JournalListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int first = FirstShownRow();
    // Counts a partly shown line too: 210 pixels of 20-pixel lines with row 40 first cover rows 40
    // to 50.
    const int last = first + viewport()->height() / rowHeight_;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex()) {
            continue;
        }
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        if (top <= bottom) {
            region += QRect(0, RowTop(top), viewport()->width(), (bottom - top + 1) * rowHeight_);
        }
    }
    return region;
}

void JournalListView::rowsInserted(const QModelIndex& parent, int first, int last) {
    QAbstractItemView::rowsInserted(parent, first, last);
    if (parent != rootIndex()) {
        return;
    }
    updateGeometries();
    // The lines from the first new one down move by the new ones' height; only the uncovered
    // band is drawn again.
    QWidget* port = viewport();
    // New rows below the viewport move nothing on the screen.
    const int top = std::max(0, RowTop(first));
    if (top >= port->height()) {
        return;
    }
    // Two new 20-pixel rows shift everything from the first of them down by 40 pixels; the band
    // left uncovered is drawn by paintEvent.
    port->scroll(0, (last - first + 1) * rowHeight_,
                 QRect(0, top, port->width(), port->height() - top));
}

void JournalListView::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, first, last);
    // The rows still count here, so the layout is deferred until after they are gone.
    scheduleDelayedItemsLayout();
}

void JournalListView::updateGeometries() {
    // Setting the viewport's margins resizes it, and the resize comes back here; the flag stops
    // that nested pass.
    if (layingOut_) {
        return;
    }
    layingOut_ = true;
    // The header's hinted height, kept within its minimum and maximum; none when it is hidden.
    const int headerHeight = header_->isHidden()
                                 ? 0
                                 : std::clamp(header_->sizeHint().height(),
                                              header_->minimumHeight(), header_->maximumHeight());
    if (viewportMargins().top() != headerHeight) {
        setViewportMargins(0, headerHeight, 0, 0);
    }
    const int shown = WholeRowsShown();
    QScrollBar* rows = verticalScrollBar();
    rows->setSingleStep(1);
    rows->setPageStep(shown);
    // With 100 rows and 10 whole lines, the range is 0 to 90, and 90 puts the last row at the
    // bottom.
    rows->setRange(0, std::max(0, RowCount() - shown));
    // The bars are laid out again only when the vertical one comes or goes, because the
    // constructor cut the automatic relayout.
    if (const bool needed = rows->maximum() > 0; needed != rowsBarNeeded_) {
        rowsBarNeeded_ = needed;
        setViewportMargins(viewportMargins()); // lays the bars out
    }
    // The lines' width, once the bar beside them came or went.
    const QRect area = viewport()->geometry();
    // The header sits in the top margin, just above the viewport and as wide as it.
    header_->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    QScrollBar* columns = horizontalScrollBar();
    columns->setSingleStep(ColumnScrollStep);
    columns->setPageStep(area.width());
    // The columns' total width minus the view's: 900 pixels of columns in a 700-pixel view scroll
    // up to 200.
    columns->setRange(0, std::max(0, header_->length() - area.width()));
    layingOut_ = false;
    // Called once the flag is cleared, so the base class's work is never blocked by it.
    QAbstractItemView::updateGeometries();
}

void JournalListView::scrollContentsBy(int dx, int dy) {
    if (dx != 0) {
        // The header follows the bar's value; vertical steps come in rows and are turned into
        // pixels.
        header_->setOffset(horizontalScrollBar()->value());
    }
    viewport()->scroll(dx, dy * rowHeight_);
}

void JournalListView::paintEvent(QPaintEvent* event) {
    const QRect area = event->rect();
    const int firstShown = FirstShownRow();
    const int firstRow = firstShown + area.top() / rowHeight_;
    const int lastRow = std::min(RowCount() - 1, firstShown + area.bottom() / rowHeight_);
    // A dirty rect reaching past the last column gives -1 on the right, which stands for the last
    // visual column.
    const int firstColumn = header_->visualIndexAt(area.left());
    int lastColumn = header_->visualIndexAt(area.right());
    if (lastColumn < 0) {
        lastColumn = header_->count() - 1;
    }
    // Nothing to draw when the rect starts right of every column or below the last row.
    if (firstRow > lastRow || firstColumn < 0) {
        return;
    }
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Each cell starts again from this state, so one cell's selection or focus flags never carry
    // to the next.
    const QStyle::State state = option.state;
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus() || viewport()->hasFocus();
    const QItemSelectionModel* selection = selectionModel();
    const QModelIndex root = rootIndex();
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int visual = firstColumn; visual <= lastColumn; ++visual) {
            const int column = header_->logicalIndex(visual);
            if (header_->isSectionHidden(column)) {
                continue;
            }
            const QModelIndex index = model()->index(row, column, root);
            option.rect = QRect(header_->sectionViewportPosition(column), RowTop(row),
                                header_->sectionSize(column), rowHeight_);
            option.state = state;
            if (selection->isSelected(index)) {
                option.state |= QStyle::State_Selected;
            }
            if (focused && index == current) {
                option.state |= QStyle::State_HasFocus;
            }
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
}

void JournalListView::changeEvent(QEvent* event) {
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A new font changes the line height, so the bar's range and the whole viewport are
        // redone.
        rowHeight_ = fontMetrics().height() + 4;
        updateGeometries();
        viewport()->update();
    }
}

} // namespace korvinta
