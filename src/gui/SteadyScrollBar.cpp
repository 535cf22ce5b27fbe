/*
 * Lets a slider change through to QScrollBar, and so to a repaint, only when the slider's
 * rectangle or its being at either end differs from what the last paint drew.
 */
#include "gui/SteadyScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace korvinta {

SteadyScrollBar::Look SteadyScrollBar::Current() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        value() == minimum(), value() == maximum()};
}

void SteadyScrollBar::sliderChange(SliderChange change) {
    if (Current() != drawn_) {
        QScrollBar::sliderChange(change);
    }
}

void SteadyScrollBar::paintEvent(QPaintEvent* event) {
    drawn_ = Current();
    QScrollBar::paintEvent(event);
}

} // namespace korvinta
