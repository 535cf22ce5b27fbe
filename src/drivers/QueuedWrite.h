#pragma once

#include "drivers/DeliveryTargets.h"
#include "drivers/ProtocolTypes.h"

namespace korvinta {

// A write queued by ScanWrite: executed by the scan thread, then delivered with its result by the
// update thread, which frees it. Target tells whether the tag it answers still exists.
struct TQueuedWrite {
    TScanWriteRec Rec;
    TDeliveryTicket Target;
};

} // namespace korvinta
