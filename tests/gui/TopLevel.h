#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>

namespace korvinta {

// Waits, serving events, until a visible top-level widget of type T exists (at most 10 s).
template <typename T> T* WaitForWindow() {
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<T*>(widget); found != nullptr && found->isVisible()) {
                return found;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return nullptr;
}

} // namespace korvinta
