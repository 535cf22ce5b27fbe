/*
 * Draws the temperature history in a Qt Charts view. Show rebuilds every series from the points,
 * splitting each quantity into separate line series wherever LineStarts finds a pause. It then
 * adds the fault markers as a scatter series and sets both axes. The time axis works in
 * milliseconds since the epoch, so every x value passes through Milliseconds. The wheel, key and
 * mouse handlers zoom and scroll the chart, and panning_ with panFrom_ carries a drag from press
 * through move to release.
 */
#include "gui/HistoryChart.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QKeyEvent>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvinta {
namespace {

constexpr double WheelZoomStep = 1.25;
constexpr qreal KeyPanStep = 40;
// A break in the lines: a pause between two points this many times their usual distance.
constexpr std::time_t GapFactor = 5;

const QColor InternalColour(0, 90, 200);
const QColor ExternalColour(0, 150, 70);
const QColor LimitColour(220, 0, 0);

qreal Milliseconds(std::time_t when) {
    return static_cast<qreal>(when) * 1000;
}

// The indices where a new line starts after a pause in the data.
std::vector<std::size_t> LineStarts(const std::vector<TTemperaturePoint>& points, std::time_t from,
                                    std::time_t to) {
    // steps[i] is the time from point i to point i+1, so a long step starts a new line at i+1.
    std::vector<std::time_t> steps;
    for (std::size_t i = 1; i < points.size(); ++i) {
        steps.push_back(points[i].Time - points[i - 1].Time);
    }
    std::vector<std::size_t> starts{0};
    if (steps.empty()) {
        return starts;
    }
    std::vector<std::time_t> sorted = steps;
    // nth_element places the median step at the middle index without a full sort; with an even
    // count it takes the upper of the two middle values.
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    // stretch is the time one drawn point covers when the span is cut into MaxPoints, at least 1
    // s: a day (86400 s) gives 57.
    const std::time_t stretch =
        std::max<std::time_t>((to - from) / static_cast<std::time_t>(HistoryChart::MaxPoints), 1);
    // A break needs a step longer than both five median steps and two stretches; points every 60 s
    // over a day break only on steps above max(300, 114) = 300 s.
    const std::time_t gap = std::max(GapFactor * sorted[sorted.size() / 2], 2 * stretch);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // The comparison is strict, so a step exactly equal to gap keeps the line joined.
        if (steps[i] > gap) {
            starts.push_back(i + 1);
        }
    }
    return starts;
}

} // namespace

const QString HistoryChart::InternalName = QStringLiteral("Внутренний датчик");
const QString HistoryChart::ExternalName = QStringLiteral("Внешний датчик");
const QString HistoryChart::LimitName = QStringLiteral("Предельная температура");
const QString HistoryChart::FaultName = QStringLiteral("Авария кондиционера");

HistoryChart::HistoryChart(QWidget* parent)
    : QChartView(parent), timeAxis_(new QDateTimeAxis), temperatureAxis_(new QValueAxis) {
    setObjectName(QStringLiteral("HistoryChart"));
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::RectangleRubberBand);
    setFocusPolicy(Qt::StrongFocus);
    QChart* chart = this->chart();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignRight);
    timeAxis_->setTitleText(QStringLiteral("Время"));
    temperatureAxis_->setTitleText(QStringLiteral("Температура, °C"));
    temperatureAxis_->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(timeAxis_, Qt::AlignBottom);
    chart->addAxis(temperatureAxis_, Qt::AlignLeft);
}

void HistoryChart::Show(const std::vector<TTemperaturePoint>& points, std::time_t from,
                        std::time_t to) {
    QChart* chart = this->chart();
    // The zoom is reset first, so the new data appears unzoomed whatever zoom the previous data
    // had.
    chart->zoomReset();
    chart->removeAllSeries();

    // With no points, starts is {0}, so each quantity still gets one empty series and its legend
    // entry.
    const std::vector<std::size_t> starts = LineStarts(points, from, to);
    const auto addLines = [&](const QString& name, const QPen& pen, auto value) {
        for (std::size_t line = 0; line < starts.size(); ++line) {
            // Each piece runs from its start up to the next start, and the last piece to the end:
            // starts {0, 40} over 100 points give 0..39 and 40..99.
            const std::size_t end = line + 1 < starts.size() ? starts[line + 1] : points.size();
            auto* series = new QLineSeries;
            series->setName(name);
            series->setPen(pen);
            QList<QPointF> values;
            values.reserve(static_cast<qsizetype>(end - starts[line]));
            for (std::size_t i = starts[line]; i < end; ++i) {
                values.append({Milliseconds(points[i].Time), value(points[i])});
            }
            series->replace(values);
            // The series is added to the chart before attaching the axes, which attachAxis
            // requires.
            chart->addSeries(series);
            series->attachAxis(timeAxis_);
            series->attachAxis(temperatureAxis_);
            // One legend entry per quantity, however many pieces its line has.
            if (line > 0) {
                for (QLegendMarker* marker : chart->legend()->markers(series)) {
                    marker->setVisible(false);
                }
            }
        }
    };
    addLines(InternalName, QPen(InternalColour, 2),
             [](const TTemperaturePoint& p) { return p.InternalTemperature; });
    addLines(ExternalName, QPen(ExternalColour, 2),
             [](const TTemperaturePoint& p) { return p.ExternalTemperature; });
    QPen limitPen(LimitColour, 2, Qt::DashLine);
    addLines(LimitName, limitPen, [](const TTemperaturePoint& p) { return p.LimitTemperature; });

    auto* faults = new QScatterSeries;
    faults->setName(FaultName);
    faults->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    faults->setMarkerSize(7);
    faults->setColor(LimitColour);
    faults->setBorderColor(LimitColour);
    // These start at the opposite extremes so the first point sets both; with no points they stay
    // unused, because the range below falls back to 0..40.
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (const TTemperaturePoint& point : points) {
        // This gives the lowest and highest of the point's three temperatures: 22, 31 and 28 give
        // 22 and 31.
        const auto [bottom, top] = std::minmax(
            {point.InternalTemperature, point.ExternalTemperature, point.LimitTemperature});
        if (point.Fault) {
            // At the higher sensor, where the eye follows the lines.
            faults->append(Milliseconds(point.Time),
                           std::max(point.InternalTemperature, point.ExternalTemperature));
        }
        low = std::min(low, bottom);
        high = std::max(high, top);
    }
    chart->addSeries(faults);
    faults->attachAxis(timeAxis_);
    faults->attachAxis(temperatureAxis_);

    timeAxis_->setRange(QDateTime::fromSecsSinceEpoch(from), QDateTime::fromSecsSinceEpoch(to));
    constexpr std::time_t Day = 24 * 3600;
    // Spans longer than a day also show the date.
    timeAxis_->setFormat(to - from > Day ? QStringLiteral("dd.MM hh:mm") : QStringLiteral("hh:mm"));
    timeAxis_->setTickCount(7);
    const bool any = !points.empty();
    if (any) {
        // The range uses whole degrees with 2 of margin: a low of 18.4 and a high of 31.2 give
        // 16..34.
        temperatureAxis_->setRange(std::floor(low) - 2, std::ceil(high) + 2);
    } else {
        temperatureAxis_->setRange(0, 40);
    }
    chart->setTitle(any ? QString() : QStringLiteral("Нет измерений за выбранный период"));
}

void HistoryChart::ResetZoom() {
    chart()->zoomReset();
}

void HistoryChart::wheelEvent(QWheelEvent* event) {
    // Wheel up zooms in by 1.25; anything else zooms out by 1/1.25 = 0.8.
    const qreal factor = event->angleDelta().y() > 0 ? WheelZoomStep : 1 / WheelZoomStep;
    // Zoom about the point under the mouse: the plot area shrinks around it.
    const QRectF area = chart()->plotArea();
    // The mouse position is converted from view to chart coordinates, so it is comparable with
    // plotArea.
    const QPointF at = chart()->mapFromScene(mapToScene(event->position().toPoint()));
    QRectF zoomed(0, 0, area.width() / factor, area.height() / factor);
    // The centre moves towards the mouse by 1/factor. With the mouse 100 px left of the centre,
    // the new centre lies 80 px right of it, which scales back to 100 px, so that point stays
    // under the mouse.
    zoomed.moveCenter(at + (area.center() - at) / factor);
    chart()->zoomIn(zoomed);
    event->accept();
}

void HistoryChart::mousePressEvent(QMouseEvent* event) {
    // Every other press goes to QChartView, which draws the rubber band or zooms out on the right
    // button.
    const bool pan = event->button() == Qt::MiddleButton ||
                     (event->button() == Qt::LeftButton && event->modifiers() & Qt::ShiftModifier);
    if (pan) {
        panning_ = true;
        panFrom_ = event->position();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void HistoryChart::mouseMoveEvent(QMouseEvent* event) {
    if (panning_) {
        const QPointF delta = event->position() - panFrom_;
        // x is negated so the data follows the mouse; y is not, because screen y grows downwards
        // while scroll's y grows upwards.
        chart()->scroll(-delta.x(), delta.y());
        // The start point moves each time, so every scroll covers only the latest movement.
        panFrom_ = event->position();
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void HistoryChart::mouseReleaseEvent(QMouseEvent* event) {
    if (panning_) {
        panning_ = false;
        unsetCursor();
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void HistoryChart::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        // The arrows scroll by 40 px of the plot per key press.
        chart()->scroll(-KeyPanStep, 0);
        break;
    case Qt::Key_Right:
        chart()->scroll(KeyPanStep, 0);
        break;
    case Qt::Key_Up:
        chart()->scroll(0, KeyPanStep);
        break;
    case Qt::Key_Down:
        chart()->scroll(0, -KeyPanStep);
        break;
    case Qt::Key_Plus:
        chart()->zoom(WheelZoomStep);
        break;
    case Qt::Key_Minus:
        chart()->zoom(1 / WheelZoomStep);
        break;
    case Qt::Key_Home:
        ResetZoom();
        break;
    default:
        // Other keys go to the base class and are not accepted here.
        QChartView::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace korvinta
