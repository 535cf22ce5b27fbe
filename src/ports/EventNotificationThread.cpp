#include "ports/EventNotificationThread.h"

namespace korvinta {
namespace {

constexpr std::uint32_t msgCommError = 4; // wParam: TCommPortErrorEvent*, lParam: the error
constexpr std::uint32_t msgNotify = 5;    // wParam: TNotifyEvent*, lParam: 1 = with sender

// An idle port checks its queue once per millisecond even without a wake-up.
constexpr std::uint32_t passMs = 1;

} // namespace

TEventNotificationThread::TEventNotificationThread(TObject* ownerPort) : ownerPort_(ownerPort) {}

TEventNotificationThread::~TEventNotificationThread() {
    Stop();
    TerminateAndWait();
    TSpoolMessage message;
    while (queue_.TakeMessage(message, 0, 0, true)) {
        FreeRecord(message);
    }
}

void TEventNotificationThread::PostError(TCommPortErrorEvent handler, TIOResult error) {
    auto* record = new TCommPortErrorEvent(handler);
    queue_.QueueMessage(msgCommError, reinterpret_cast<std::uintptr_t>(record), error, false);
    wakeEvent_.SetEvent();
}

void TEventNotificationThread::PostNotify(TNotifyEvent handler, bool withSender) {
    auto* record = new TNotifyEvent(handler);
    queue_.QueueMessage(msgNotify, reinterpret_cast<std::uintptr_t>(record), withSender ? 1 : 0,
                        false);
    wakeEvent_.SetEvent();
}

void TEventNotificationThread::Stop() {
    Terminate();
    wakeEvent_.SetEvent();
}

void TEventNotificationThread::Execute() {
    initEvent_.SetEvent();
    while (!Terminated()) {
        wakeEvent_.WaitFor(passMs);
        wakeEvent_.ResetEvent();
        TSpoolMessage message;
        while (!Terminated() && queue_.TakeMessage(message, msgCommError, msgNotify, true)) {
            // A handler that raises must not end the thread: every later event would be lost.
            try {
                Deliver(message);
            } catch (...) {
            }
            FreeRecord(message);
        }
    }
}

void TEventNotificationThread::Deliver(const TSpoolMessage& message) {
    if (message.MsgID == msgCommError) {
        const auto& handler = *reinterpret_cast<const TCommPortErrorEvent*>(message.wParam);
        const auto error = static_cast<TIOResult>(message.lParam);
        Synchronize([&] { handler.CallIfAssigned(error); });
        return;
    }
    const auto& handler = *reinterpret_cast<const TNotifyEvent*>(message.wParam);
    if (message.lParam != 0) {
        Synchronize([&] { handler.CallIfAssigned(ownerPort_); });
    } else {
        handler.CallIfAssigned(nullptr);
    }
}

void TEventNotificationThread::FreeRecord(const TSpoolMessage& message) {
    if (message.MsgID == msgCommError) {
        delete reinterpret_cast<TCommPortErrorEvent*>(message.wParam);
    } else {
        delete reinterpret_cast<TNotifyEvent*>(message.wParam);
    }
}

} // namespace korvinta
