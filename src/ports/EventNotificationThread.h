#pragma once

#include "platform/CrossEvent.h"
#include "platform/CrossThread.h"
#include "platform/MessageSpool.h"
#include "ports/CommTypes.h"

#include <variant>

namespace korvinta {

// Delivers a port's events raised on threads other than the main thread: error events and the
// port's own notify events run on the main thread (this thread waits for each), drivers' notice
// handlers run here. The raising thread never waits. With nothing queued the thread sleeps until
// an event is posted or it is asked to end.
class TEventNotificationThread : public TCrossThread {
public:
    explicit TEventNotificationThread(TObject* ownerPort);
    ~TEventNotificationThread() override;

    // Signalled once the thread runs.
    TWaitResult WaitForInit(std::uint32_t timeoutMs) { return initEvent_.WaitFor(timeoutMs); }

    // Runs handler(error) on the main thread.
    void PostError(TCommPortErrorEvent handler, TIOResult error);
    // withSender: runs handler(ownerPort) on the main thread; otherwise handler(nullptr) here.
    void PostNotify(TNotifyEvent handler, bool withSender);

    // Asks the thread to end and wakes it; messages still queued are dropped.
    void Stop();

protected:
    void Execute() override;

private:
    struct TErrorNotice {
        TCommPortErrorEvent Handler;
        TIOResult Error;
    };
    struct TNotifyNotice {
        TNotifyEvent Handler;
        bool WithSender;
    };
    using TNotice = std::variant<TErrorNotice, TNotifyNotice>;

    void Post(TNotice notice);
    void Deliver(const TErrorNotice& notice);
    void Deliver(const TNotifyNotice& notice);

    TObject* const ownerPort_;
    TCrossEvent wakeEvent_{true, false};
    TCrossEvent initEvent_{true, false};
    TMessageSpool<TNotice> queue_;
};

} // namespace korvinta
