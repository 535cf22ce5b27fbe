#pragma once

// The history page's chart as the page reaches it: a module of its own (korvinta-chart.so), so
// that Qt Charts and the OpenGL libraries it brings are loaded when "История" is first shown,
// not while the window starts.

#include "app/JournalDatabase.h"

#include <ctime>
#include <vector>

class QWidget;

namespace korvinta {

class IHistoryChart {
public:
    // Points a span is cut into for drawing: a few per pixel of a wide screen.
    static constexpr std::size_t MaxPoints = 1500;

    // The chart's widget; whoever it is placed in owns it, and with it the chart.
    virtual QWidget* Widget() = 0;
    // Shows `points` (oldest first, at most MaxPoints) over from..to, unzoomed.
    virtual void Show(const std::vector<TTemperaturePoint>& points, std::time_t from,
                      std::time_t to) = 0;
    virtual void ResetZoom() = 0;

protected:
    IHistoryChart() = default;
    IHistoryChart(const IHistoryChart&) = default;
    IHistoryChart& operator=(const IHistoryChart&) = default;
    // Deleted as the widget it is.
    virtual ~IHistoryChart() = default;
};

// The module's entry: a new chart without a parent, used on the GUI thread.
using TMakeHistoryChart = IHistoryChart*();
inline constexpr char HistoryChartModule[] = "chart";
inline constexpr char HistoryChartEntry[] = "korvinta_make_history_chart";

} // namespace korvinta
