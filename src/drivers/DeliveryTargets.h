#pragma once

#include "platform/Object.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace korvinta {

// Whether the object a queued result is meant for still exists. Taken when the request is queued
// and carried with it; an empty ticket (a callback without a TObject) is always valid.
using TDeliveryTicket = std::shared_ptr<const std::atomic<bool>>;

bool TicketValid(const TDeliveryTicket& ticket);

// Issues the tickets of a driver's queued requests and voids those of an object that goes away,
// so a result still on its way is never delivered to a destroyed tag. A new object at the address
// of a destroyed one gets a fresh ticket.
class TDeliveryTargets {
public:
    // Any thread.
    TDeliveryTicket Ticket(const TObject* target);
    // Called when target is destroyed; the delivering side checks tickets on the same thread.
    void TargetGone(const TObject* target);

private:
    std::mutex lock_;
    std::unordered_map<const TObject*, std::shared_ptr<std::atomic<bool>>> alive_;
};

} // namespace korvinta
