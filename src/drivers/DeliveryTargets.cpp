/*
 * Keeps one shared alive flag per target address. The flag is created true on the first request
 * and reused until TargetGone stores false and forgets it, so a later Ticket for the same address
 * gets a fresh flag. A null target gets an empty ticket, which TicketValid accepts; its acquire
 * load pairs with the release store.
 */
#include "drivers/DeliveryTargets.h"

namespace korvinta {

bool TicketValid(const TDeliveryTicket& ticket) {
    return !ticket || ticket->load(std::memory_order_acquire);
}

TDeliveryTicket TDeliveryTargets::Ticket(const TObject* target) {
    if (target == nullptr) {
        return {};
    }
    std::lock_guard lock(lock_);
    auto& entry = alive_[target];
    if (!entry) {
        entry = std::make_shared<std::atomic<bool>>(true);
    }
    return entry;
}

void TDeliveryTargets::TargetGone(const TObject* target) {
    std::lock_guard lock(lock_);
    const auto found = alive_.find(target);
    if (found != alive_.end()) {
        found->second->store(false, std::memory_order_release);
        alive_.erase(found);
    }
}

} // namespace korvinta
