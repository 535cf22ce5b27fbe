#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace korvinta {

// Turns SIGTERM and SIGINT into a call on the GUI thread, so the program ends the way "Выход"
// ends it (connection closed, settings written) when it is stopped from outside. One instance.
class StopSignals final : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(std::function<void()> onStop, QObject* parent = nullptr);
    ~StopSignals() override;

private:
    void Received();

    std::function<void()> onStop_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace korvinta
