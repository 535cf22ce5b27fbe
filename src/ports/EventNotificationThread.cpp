/*
 * Queues error and notify notices from any thread and delivers them on a worker thread, which
 * drains the queue and then sleeps on a wake event. Error notices and notify notices with a sender
 * are handed to the main thread through Synchronize; the others run on the worker itself.
 */
#include "ports/EventNotificationThread.h"

namespace korvinta {
namespace {

// The single message code under which every notice is queued and taken.
constexpr std::uint32_t msgNotice = 4;

} // namespace

TEventNotificationThread::TEventNotificationThread(TObject* ownerPort) : ownerPort_(ownerPort) {}

TEventNotificationThread::~TEventNotificationThread() {
    Stop();
    TerminateAndWait();
}

void TEventNotificationThread::PostError(TCommPortErrorEvent handler, TIOResult error) {
    Post(TErrorNotice{handler, error});
}

void TEventNotificationThread::PostNotify(TNotifyEvent handler, bool withSender) {
    Post(TNotifyNotice{handler, withSender});
}

void TEventNotificationThread::Post(TNotice notice) {
    queue_.QueueMessage(msgNotice, std::move(notice), false);
    wakeEvent_.SetEvent();
}

void TEventNotificationThread::Stop() {
    Terminate();
    wakeEvent_.SetEvent();
}

void TEventNotificationThread::Execute() {
    // Set first so that WaitForInit returns once the loop is about to run.
    initEvent_.SetEvent();
    while (!Terminated()) {
        // Cleared before the queue is looked at: an event posted meanwhile keeps its wake-up.
        wakeEvent_.ResetEvent();
        while (!Terminated()) {
            const auto message = queue_.TakeMessage(msgNotice, msgNotice);
            if (!message) {
                break;
            }
            // A handler that raises must not end the thread: every later event would be lost.
            try {
                std::visit([this](const auto& notice) { Deliver(notice); }, message->Payload);
            } catch (...) {
            }
        }
        if (!Terminated()) {
            // Stop sets the wake event after Terminate, so this wait returns and the outer check
            // ends the loop.
            wakeEvent_.WaitFor(INFINITE);
        }
    }
}

void TEventNotificationThread::Deliver(const TErrorNotice& notice) {
    Synchronize(
        [handler = notice.Handler, error = notice.Error] { handler.CallIfAssigned(error); });
}

void TEventNotificationThread::Deliver(const TNotifyNotice& notice) {
    if (notice.WithSender) {
        Synchronize(
            [handler = notice.Handler, sender = ownerPort_] { handler.CallIfAssigned(sender); });
    } else {
        notice.Handler.CallIfAssigned(nullptr);
    }
}

} // namespace korvinta
