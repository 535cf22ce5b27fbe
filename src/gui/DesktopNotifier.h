#pragma once

// Desktop notifications through the freedesktop notification service on the session bus: one
// notification for the alarm, replaced by the next, whose default action ("Показать") asks for
// the window. Every call is asynchronous: the GUI thread never waits on the bus. The session bus
// is connected to off the GUI thread once; without a bus or a notification service nothing is
// shown and nothing else changes.

#include "gui/BackgroundTask.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace korvinta {

class DesktopNotifier final : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    // Shows the notification, replacing the one shown before; dropped while the bus is not
    // connected (yet).
    void Notify(const QString& summary, const QString& body);
    // Whether the session bus has been connected to.
    bool Connected() const { return connected_; }

signals:
    // The operator clicked our notification.
    void Activated();
    // The bus connection is settled, either way.
    void Ready();

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

private:
    void BusConnected(bool connected);

    BackgroundTask<bool> connect_;
    bool connected_ = false;
    std::uint32_t shownId_ = 0; // the service's number of our notification, 0 for none
};

} // namespace korvinta
