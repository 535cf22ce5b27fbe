#pragma once

// The page "История": what the journal store holds for a chosen span of time (the last hour,
// day or week, or the days between two dates), as a temperature chart and, below it, a table
// like the journal's with a filter by event, which can be saved as the journal is. The store is
// read off the GUI thread; a newer request supersedes one still running, and a page that goes
// away cancels its reading. The table reads only the rows it shows, so a year costs no more
// memory or waiting than an hour.

#include <QWidget>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace korvinta {

class IHistoryChart;
class HistoryModel;
class JournalSaver;
class THistoryReader;
struct HistoryLoadResult;
struct HistoryTableResult;
struct THistorySpan;
template <class Result> class BackgroundTask;

class HistoryPage final : public QWidget {
    Q_OBJECT
public:
    enum TSpan : std::uint8_t { LastHour, LastDay, LastWeek, Period };

    explicit HistoryPage(std::filesystem::path store, QWidget* parent = nullptr);
    ~HistoryPage() override;

    // Reads the chosen span again.
    void Refresh();
    bool Loading() const;

signals:
    // A reading has ended and is shown (or its failure is).
    void Loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetUpFields();
    void SetUpTable();
    void LayOut();
    void OnLoaded(const HistoryLoadResult& result);
    void ShowEvents();
    void ApplyFilter();
    void OnFiltered(const HistoryTableResult& result);
    void ShowTable();
    void ShowCount();
    void ShowFailure(const QString& reason);
    // The filter item chosen; empty for all the events.
    std::string ChosenEvent() const;
    void SpanChanged();

    const std::filesystem::path store_;
    QComboBox* span_;
    QDateEdit* from_;
    QDateEdit* to_;
    QPushButton* refresh_;
    QPushButton* resetZoom_;
    QLabel* state_;
    QString chartFault_;   // why the chart's module could not be loaded
    IHistoryChart* chart_; // null then, and chartFault_ is shown in its place
    QComboBox* event_;
    QPushButton* save_;
    QTableView* table_;
    HistoryModel* model_;
    JournalSaver* saver_;
    const std::unique_ptr<BackgroundTask<HistoryLoadResult>> load_;
    const std::unique_ptr<BackgroundTask<HistoryTableResult>> filter_;
    // The span shown and what reads it; none before the first reading and for a missing store.
    std::shared_ptr<THistoryReader> reader_;
    std::unique_ptr<THistorySpan> shown_;
};

} // namespace korvinta
