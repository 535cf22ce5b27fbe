#pragma once

#include "app/BusFrameAssembler.h"
#include "gui/BackgroundTask.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QTableView;

namespace korvinta {

class BusMonitorModel;
class TIOMonitor;

// The page "Обмен": every frame the port sends and receives, with its time, direction, bytes
// and result. It listens to the port's IO monitor only while it is shown and not paused, so a
// hidden page costs the polling thread nothing; what the port hands over is fetched a few times
// a second and never waited for by the port.
class BusMonitorPage final : public QWidget {
    Q_OBJECT
public:
    explicit BusMonitorPage(std::shared_ptr<TIOMonitor> monitor, QWidget* parent = nullptr);
    ~BusMonitorPage() override;

    // The protocol of the connection about to start: Modbus RTU replies are joined and judged.
    void SetFraming(TBusFraming framing);
    BusMonitorModel& Model() { return *model_; }

    // Writes the listed frames to a text file off the GUI thread; the outcome is told on the page.
    // Ignored while a save is under way.
    void SaveTo(const QString& path);
    bool Saving() const;

signals:
    void SaveFinished(bool saved);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateListening();
    void Drain();
    void SaveClick();
    void SaveDone(const QString& path, const QString& error);

    std::shared_ptr<TIOMonitor> monitor_;
    TBusFrameAssembler assembler_{bfRtu};
    BusMonitorModel* model_;
    QTableView* view_;
    QPushButton* pause_;
    QLabel* status_;
    QTimer drainTimer_;
    BackgroundTask<QString> saving_; // the save's failure, empty when it did not fail
};

} // namespace korvinta
