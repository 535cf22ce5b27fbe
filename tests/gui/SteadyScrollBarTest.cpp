// The scroll bar that is drawn again only when what it shows changes: it still shows every change.

#include "gui/SteadyScrollBar.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace korvinta::test {
namespace {

// Counts every paint event that reaches the widget it watches; returning false lets each event
// through, so counting never changes what the bar draws.
class PaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        Paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// The cases run in order on one bar, and each starts from the state the case before it left; the
// first expects that moving the maximum from 100000 to 100001, on a 300-pixel bar with page 20,
// causes no paint.
TEST(SteadyScrollBarTest, DrawsWhatChangesAndOnlyThat) {
    struct Case {
        const char* Name;
        std::function<void(QScrollBar&)> Change;
        bool Drawn;
    };
    const Case cases[] = {
        {"a long range grows by one at the start", [](QScrollBar& bar) { bar.setMaximum(100001); },
         false},
        {"the value moves", [](QScrollBar& bar) { bar.setValue(50000); }, true},
        {"the range shrinks to a few", [](QScrollBar& bar) { bar.setMaximum(10); }, true},
        {"the page grows", [](QScrollBar& bar) { bar.setPageStep(10); }, true},
        {"the value goes back to the start", [](QScrollBar& bar) { bar.setValue(0); }, true},
        {"nothing changes", [](QScrollBar& bar) { bar.setValue(bar.value()); }, false},
    };
    SteadyScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100000);
    bar.setPageStep(20);
    bar.resize(16, 300);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    PaintCounter counter;
    bar.installEventFilter(&counter);
    const auto onScreen = [&bar] {
        QApplication::processEvents();
        return bar.screen()->grabWindow(bar.winId()).toImage();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Serves pending events first, so paints left over from the previous case are not counted
        // against this one.
        onScreen();
        counter.Paints = 0;
        c.Change(bar);
        const QImage shown = onScreen();
        EXPECT_EQ(counter.Paints > 0, c.Drawn);
        // A forced full repaint gives the reference image; if a skipped redraw had left stale
        // pixels, the grab taken after Change would differ from it.
        bar.repaint();
        EXPECT_TRUE(shown == onScreen()) << "shows what a whole redraw shows";
    }
}

} // namespace
} // namespace korvinta::test
