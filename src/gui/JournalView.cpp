/*
 * Configures a QTableView as a journal list: read-only, one whole row selected at a time, no grid
 * or corner button, and fixed-height rows painted by JournalCellDelegate.
 */
#include "gui/JournalView.h"

#include "gui/JournalCellDelegate.h"

#include <QHeaderView>
#include <QTableView>

namespace korvinta {

void SetUpJournalView(QTableView& view) {
    view.setItemDelegate(new JournalCellDelegate(&view));
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setShowGrid(false);
    view.setWordWrap(false);
    view.setCornerButtonEnabled(false);
    view.setTabKeyNavigation(false);
    QHeaderView* rows = view.verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    // Rows are the font's height plus 4 pixels. The fixed resize mode keeps every row at that
    // height, and a minimum of 1 lets a small font go below Qt's default minimum.
    rows->setDefaultSectionSize(view.fontMetrics().height() + 4);
    QHeaderView* columns = view.horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
}

} // namespace korvinta
