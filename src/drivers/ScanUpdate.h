#pragma once

#include "drivers/DeliveryTargets.h"
#include "drivers/ProtocolTypes.h"
#include "drivers/QueuedWrite.h"
#include "platform/CrossEvent.h"
#include "platform/CrossThread.h"
#include "platform/MessageSpool.h"

#include <cstdint>
#include <memory>

namespace korvinta {

class TComponent;
class TProtocolDriver;

// Message of a queued read (a heap copy of the tag record).
constexpr std::uint32_t ScanReadMessage = 204;

using TAverageTimeCallback = TMethod<void(double milliseconds)>;

// A driver's update thread: delivers the results of queued reads and writes and the cached values
// of the registered tags that are due. Every delivery to a tag runs on the main thread while this
// thread waits for it.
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
    // Asks the thread to end and waits for it, serving the main thread's requests meanwhile.
    void Stop();

protected:
    void Execute() override;

private:
    struct TQueuedRead {
        TTagRec TagRec;
        TDeliveryTicket Target;
    };

    std::int32_t RunCycle(std::uint64_t& totalMs, std::uint64_t& deliveries);
    void ServeQueued();
    void ServeRead(const TQueuedRead& read);
    void ServeWrite(TQueuedWrite& write);
    void DeliverCurrent();
    void DeliverDueList();

    TAverageTimeCallback average_;
    TProtocolDriver* owner_;
    TCrossEvent wake_{false, false};
    TCrossEvent ended_{true, false};
    // The result being delivered; written by this thread, read by the main thread while this
    // thread waits for the delivery.
    TTagCommandCallBack currentCallback_;
    TDeliveryTicket currentTarget_;
    TScanReadRec currentResult_;
    TTagCommand currentCommand_ = tcScanRead;
    TGetValues valueSource_;
    TGetMultipleValues multiValueSource_;
    TMessageSpool spool_;
    TArrayOfScanUpdateRec dueList_;
};

} // namespace korvinta
