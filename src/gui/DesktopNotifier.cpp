#include "gui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace korvinta {
namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString DefaultAction = QStringLiteral("default");
// The service's urgency "critical": it stays until the operator answers it.
constexpr unsigned char Critical = 2;

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {
    // Connecting says hello to the bus and waits for its answer: not on the GUI thread.
    connect_.Start([](const TaskToken&) { return QDBusConnection::sessionBus().isConnected(); },
                   [this](bool connected) { BusConnected(connected); });
}

void DesktopNotifier::BusConnected(bool connected) {
    if (connected) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // From any sender: naming the service would look up its owner and wait for the answer.
        // The notification's number tells ours.
        bus.connect(QString(), Path, Interface, QStringLiteral("ActionInvoked"), this,
                    SLOT(OnActionInvoked(uint, QString)));
        bus.connect(QString(), Path, Interface, QStringLiteral("NotificationClosed"), this,
                    SLOT(OnClosed(uint, uint)));
        connected_ = true;
    }
    emit Ready();
}

void DesktopNotifier::Notify(const QString& summary, const QString& body) {
    if (!connected_) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(Critical));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("korvinta"));
    call << QStringLiteral("Корвинта") << static_cast<uint>(shownId_) << QStringLiteral("korvinta")
         << summary << body << QStringList{DefaultAction, QStringLiteral("Показать")} << hints
         << -1;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                // No service (or a refusal): the strip, the sound and the tray still tell.
                if (reply.isValid()) {
                    shownId_ = reply.value();
                }
                finished->deleteLater();
            });
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    if (id != 0 && id == shownId_ && action == DefaultAction) {
        emit Activated();
    }
}

void DesktopNotifier::OnClosed(uint id, uint /*reason*/) {
    if (id == shownId_) {
        shownId_ = 0;
    }
}

} // namespace korvinta
