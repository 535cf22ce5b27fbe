#include "gui/BackgroundTask.h"

#include <QMetaObject>
#include <QThreadPool>

namespace korvinta {

void TaskReturn::Post(std::function<void()> call) {
    // Held while posting, so Close cannot return (and the receiver go) in between. A call
    // posted before the receiver goes is discarded with it.
    std::lock_guard lock(lock_);
    if (receiver_ != nullptr) {
        QMetaObject::invokeMethod(receiver_, std::move(call), Qt::QueuedConnection);
    }
}

void TaskReturn::Close() {
    std::lock_guard lock(lock_);
    receiver_ = nullptr;
}

void RunOnPool(std::function<void()> job) {
    QThreadPool::globalInstance()->start(std::move(job));
}

} // namespace korvinta
