#pragma once

// The history page's chart: the internal and external sensor temperatures and the limit
// temperature over time, and the points where an air conditioner was at fault. A stretch
// without cycles (the program was not running, the controller did not answer) breaks the lines
// instead of bridging it. Zoom with the mouse wheel or a rectangle drawn with the left button,
// the right button zooms back out; pan by dragging with the middle button or Shift and the left
// button, or with the arrow keys.

#include "gui/HistoryChartModule.h"

#include <QChartView>

#include <ctime>
#include <vector>

class QDateTimeAxis;
class QValueAxis;

namespace korvinta {

class HistoryChart final : public QChartView, public IHistoryChart {
    Q_OBJECT
public:
    static const QString InternalName;
    static const QString ExternalName;
    static const QString LimitName;
    static const QString FaultName;

    explicit HistoryChart(QWidget* parent = nullptr);

    QWidget* Widget() override { return this; }
    void Show(const std::vector<TTemperaturePoint>& points, std::time_t from,
              std::time_t to) override;
    void ResetZoom() override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QDateTimeAxis* timeAxis_;
    QValueAxis* temperatureAxis_;
    bool panning_ = false;
    QPointF panFrom_;
};

} // namespace korvinta
