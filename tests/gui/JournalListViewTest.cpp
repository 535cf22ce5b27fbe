// The journal list's own view: where rows are, what it draws when entries come on top, selection,
// keys and scroll bars.

#include "gui/JournalListView.h"

#include "app/JournalEvent.h"
#include "gui/JournalCellDelegate.h"
#include "gui/JournalModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace korvinta::test {
namespace {

class JournalListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_.setModel(&model_);
        view_.resize(700, 300);
    }

    // Failed cycles every third entry, so rows differ in colour as well as in text.
    void Add(int count) {
        static const TSRCParams Record = [] {
            TSRCParams params;
            params.ConditionerCount = 3;
            params.LimitTemperature = 25;
            params.ExternalTemperature = 27;
            params.Conditioners[1].UnitState = 1;
            return params;
        }();
        for (int i = 0; i < count; ++i) {
            ++time_;
            if (time_ % 3 == 0) {
                model_.Add(time_, JournalEvent(jeRequestFailed), nullptr);
            } else {
                model_.Add(time_, JournalEvent(jeRequest), &Record);
            }
        }
    }
    void Show() {
        view_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
        QApplication::processEvents();
    }
    // What the window shows: its backing store, which holds what was moved as well as what was
    // drawn.
    QImage OnScreen() {
        QApplication::processEvents();
        return view_.screen()->grabWindow(view_.winId()).toImage();
    }
    QImage RedrawnWhole() {
        view_.viewport()->repaint();
        return OnScreen();
    }
    std::uint64_t Key(int row) const {
        return model_.index(row, 0).data(JournalCellDelegate::EntryKeyRole).toULongLong();
    }
    int ShownRows() const { return view_.viewport()->height() / view_.RowHeight(); }

    JournalModel model_;
    JournalListView view_;
    std::time_t time_ = 1766000000;
};

TEST_F(JournalListViewTest, RowsLieOneLineHeightApart) {
    Add(30);
    view_.setColumnHidden(3, true);
    Show();
    const int height = view_.RowHeight();
    EXPECT_EQ(height, view_.fontMetrics().height() + 4);
    for (const int row : {0, 1, 7}) {
        const QRect cell = view_.visualRect(model_.index(row, 1));
        EXPECT_EQ(cell.top(), row * height) << row;
        EXPECT_EQ(cell.height(), height);
        EXPECT_EQ(cell.left(), view_.horizontalHeader()->sectionViewportPosition(1));
        EXPECT_EQ(view_.indexAt(cell.center()), model_.index(row, 1)) << row;
    }
    EXPECT_TRUE(view_.visualRect(model_.index(0, 3)).isEmpty()) << "hidden column";
    EXPECT_EQ(view_.indexAt(view_.visualRect(model_.index(0, 4)).center()).column(), 4);

    view_.verticalScrollBar()->setValue(5);
    EXPECT_EQ(view_.indexAt(QPoint(5, 1)).row(), 5);
    EXPECT_EQ(view_.visualRect(model_.index(5, 0)).top(), 0);
    EXPECT_LT(view_.visualRect(model_.index(4, 0)).top(), 0);

    // Below the last line there is nothing.
    JournalModel few;
    view_.setModel(&few);
    few.Add(time_, JournalEvent(jeStart), nullptr);
    EXPECT_TRUE(view_.indexAt(QPoint(5, height + 1)).row() < 0);
    EXPECT_EQ(view_.indexAt(QPoint(5, 1)).row(), 0);
    view_.setModel(&model_);
}

// Entries coming on top move what is drawn and draw only the new lines: what the window then shows
// must be what drawing it all anew shows.
TEST_F(JournalListViewTest, EntriesOnTopShowAsAWholeRedrawWould) {
    struct Case {
        const char* Name;
        int FirstShownRow;
        int SelectedRow; // -1: none
        int ColumnsScrolled;
    };
    const Case cases[] = {
        {"newest shown", 0, -1, 0},
        {"older entries shown", 6, -1, 0},
        {"a line selected", 0, 2, 0},
        {"scrolled to the right", 0, 1, 120},
        {"the last lines shown", 1000, -1, 0},
    };
    Add(60);
    view_.setColumnHidden(6, true);
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        view_.verticalScrollBar()->setValue(c.FirstShownRow);
        view_.horizontalScrollBar()->setValue(c.ColumnsScrolled);
        view_.clearSelection();
        if (c.SelectedRow >= 0) {
            view_.selectionModel()->select(model_.index(c.SelectedRow, 0),
                                           QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
        }
        OnScreen();
        for (int i = 0; i < 3; ++i) {
            Add(1);
            OnScreen();
        }
        Add(2); // two at once, before the window is drawn
        const QImage moved = OnScreen();
        ASSERT_FALSE(moved.isNull());
        EXPECT_TRUE(moved == RedrawnWhole());
    }
}

TEST_F(JournalListViewTest, TheNewestShowsOnTopWhileTheTopIsShown) {
    Add(40);
    Show();
    Add(1);
    EXPECT_EQ(view_.verticalScrollBar()->value(), 0);
    EXPECT_EQ(view_.indexAt(QPoint(5, 1)), model_.index(0, 0));

    // Older entries being read move down as new ones come, as in a table: the first shown line
    // keeps its number.
    view_.verticalScrollBar()->setValue(10);
    Add(2);
    EXPECT_EQ(view_.verticalScrollBar()->value(), 10);
    EXPECT_EQ(view_.indexAt(QPoint(5, 1)).row(), 10);
}

TEST_F(JournalListViewTest, TheSelectedEntryStaysSelectedAsEntriesComeOnTop) {
    Add(20);
    Show();
    const QPoint third = view_.visualRect(model_.index(2, 1)).center();
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, third);
    ASSERT_TRUE(view_.selectionModel()->isRowSelected(2, {}));
    const auto key = Key(2);
    Add(1);
    EXPECT_FALSE(view_.selectionModel()->isRowSelected(2, {}));
    ASSERT_TRUE(view_.selectionModel()->isRowSelected(3, {}));
    EXPECT_EQ(Key(3), key);
    EXPECT_EQ(view_.selectionModel()->selectedRows().size(), 1) << "whole rows, one at a time";
}

TEST_F(JournalListViewTest, KeysMoveTheSelectedLine) {
    Add(100);
    Show();
    const int page = ShownRows();
    struct Case {
        Qt::Key Key;
        int Row;
    };
    const Case cases[] = {
        {Qt::Key_Down, 11},
        {Qt::Key_Up, 9},
        {Qt::Key_Home, 0},
        {Qt::Key_End, 99},
        {Qt::Key_PageDown, 10 + page},
        {Qt::Key_PageUp, 10 - page < 0 ? 0 : 10 - page},
    };
    view_.setFocus();
    for (const Case& c : cases) {
        view_.setCurrentIndex(model_.index(10, 1));
        QTest::keyClick(&view_, c.Key);
        EXPECT_EQ(view_.currentIndex().row(), c.Row) << c.Key;
        EXPECT_TRUE(view_.selectionModel()->isRowSelected(c.Row, {})) << c.Key;
        // The line the keys went to is shown whole.
        const QRect line = view_.visualRect(view_.currentIndex());
        EXPECT_GE(line.top(), 0) << c.Key;
        EXPECT_LE(line.bottom(), view_.viewport()->height()) << c.Key;
    }
    // Left and right go across the shown columns, over hidden ones.
    view_.setColumnHidden(2, true);
    view_.setCurrentIndex(model_.index(0, 1));
    QTest::keyClick(&view_, Qt::Key_Right);
    EXPECT_EQ(view_.currentIndex().column(), 3);
    QTest::keyClick(&view_, Qt::Key_Left);
    EXPECT_EQ(view_.currentIndex().column(), 1);
}

// The bar comes when the lines no longer fit and goes when the journal is cleared; its range is in
// lines.
TEST_F(JournalListViewTest, TheScrollBarFollowsTheJournal) {
    Show();
    QScrollBar* bar = view_.verticalScrollBar();
    Add(2);
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    int count = 2;
    for (; bar->maximum() == 0; ++count) {
        Add(1);
    }
    // From the very entry that no longer fits.
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(view_.horizontalHeader()->width(), view_.viewport()->width())
        << "the header ends where the lines end, beside the bar";
    Add(102 - count);
    QApplication::processEvents();
    EXPECT_EQ(bar->maximum(), 102 - ShownRows());
    EXPECT_EQ(bar->pageStep(), ShownRows());
    bar->setValue(bar->maximum());
    EXPECT_EQ(view_.indexAt(QPoint(5, (ShownRows() - 1) * view_.RowHeight() + 1)).row(), 101)
        << "the oldest entry is the last line";
    model_.Clear();
    QApplication::processEvents();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_FALSE(bar->isVisible());
}

} // namespace
} // namespace korvinta::test
