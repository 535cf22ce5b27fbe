#include "gui/MainThreadBridge.h"

#include "platform/Thread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace korvinta {

MainThreadBridge::MainThreadBridge() {
    SetWakeMainThread([] {
        // Any thread; posting an event is thread-safe.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { CheckSynchronize(0); }, Qt::QueuedConnection);
    });
    // Requests made before the bridge existed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { CheckSynchronize(0); }, Qt::QueuedConnection);
}

MainThreadBridge::~MainThreadBridge() {
    SetWakeMainThread({});
}

} // namespace korvinta
