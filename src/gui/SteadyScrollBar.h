#pragma once

#include <QRect>
#include <QScrollBar>

namespace korvinta {

// A scroll bar that is drawn again only when what it shows changes. A plain one redraws itself on
// every change of its range; over a long list that grows by one line at a time the slider seldom
// moves by a whole pixel, and drawing the bar would cost more than drawing the new line.
class SteadyScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        QRect Slider;
        bool AtMinimum = false; // the arrows show whether there is more to either side
        bool AtMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look Current() const;

    Look drawn_;
};

} // namespace korvinta
