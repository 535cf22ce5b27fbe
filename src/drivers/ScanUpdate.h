#pragma once

#include "drivers/DeliveryTargets.h"
#include "drivers/ProtocolTypes.h"
#include "drivers/QueuedWrite.h"
#include "platform/CrossEvent.h"
#include "platform/CrossThread.h"
#include "platform/MessageSpool.h"

#include <cstdint>
#include <memory>
#include <variant>

namespace korvinta {

class TComponent;
class TProtocolDriver;

// Message of a queued read (a heap copy of the tag record).
constexpr std::uint32_t ScanReadMessage = 204;

using TAverageTimeCallback = TMethod<void(double milliseconds)>;

// A driver's update thread: delivers the results of queued reads and writes and the cached values
// of the registered tags that are due. Every delivery to a tag runs on the main thread while this
// thread waits for it. Between deliveries it sleeps until the next tag is due, or until woken
// (a request queued, Wake, Stop) when none will be.
class TScanUpdate : public TCrossThread {
public:
    // owner must be a TProtocolDriver.
    TScanUpdate(const TAverageTimeCallback& averageCallback, TComponent* owner);
    ~TScanUpdate() override;

    void BeforeDestruction() override;

    // Install before Start.
    void SetValueSource(const TGetValues& source) { valueSource_ = source; }
    void SetMultiValueSource(const TGetMultipleValues& source) { multiValueSource_ = source; }

    // Queues the delivery of a read of tagRec's cached values; target says whether the tag the
    // callback belongs to still exists when the result is ready.
    void ScanRead(const TTagRec& tagRec, TDeliveryTicket target = {});
    // Queues the delivery of a finished write.
    void QueueWriteResult(std::unique_ptr<TQueuedWrite> write);
    // Tells the thread that the registered tags or the port changed; any thread.
    void Wake() { wake_.SetEvent(); }
    // Asks the thread to end and waits for it, serving the main thread's requests meanwhile.
    void Stop();

protected:
    void Execute() override;

private:
    struct TQueuedRead {
        TTagRec TagRec;
        TDeliveryTicket Target;
    };
    // One result on its way to a tag's callback on the main thread.
    struct TDelivery {
        TTagCommandCallBack CallBack;
        TDeliveryTicket Target;
        TScanReadRec Result;
        TTagCommand Command = tcScanRead;
    };

    std::int32_t RunCycle(std::uint64_t& totalMs, std::uint64_t& deliveries);
    void ServeQueued();
    void Serve(const TQueuedRead& read);
    void Serve(const std::unique_ptr<TQueuedWrite>& write);
    void Deliver(const TDelivery& delivery) const;
    void DeliverDueList(TArrayOfScanUpdateRec& dueList) const;

    TAverageTimeCallback average_;
    TProtocolDriver* owner_;
    TCrossEvent wake_{false, false};
    TCrossEvent ended_{true, false};
    TGetValues valueSource_;
    TGetMultipleValues multiValueSource_;
    TMessageSpool<std::variant<TQueuedRead, std::unique_ptr<TQueuedWrite>>> spool_;
};

} // namespace korvinta
