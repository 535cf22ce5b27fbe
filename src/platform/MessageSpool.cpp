/*
 * Holds one locked list in which priority messages come first, with firstNormal_ marking where the
 * normal ones begin (end() while there are none). QueueMessage appends normal messages and slots
 * priority ones just before that mark. TakeMessage copies out the first message in the
 * lowest..highest range, removing it only on request.
 */
#include "platform/MessageSpool.h"

namespace korvinta {

void TMessageSpool::QueueMessage(std::uint32_t msgID, std::uintptr_t wParam, std::uintptr_t lParam,
                                 bool priority) {
    std::lock_guard guard(lock_);
    const TSpoolMessage message{msgID, lParam, wParam, priority};
    if (!priority) {
        auto inserted = messages_.insert(messages_.end(), message);
        if (firstNormal_ == messages_.end()) {
            firstNormal_ = inserted;
        }
    } else {
        // Just before the first normal message, or at the end when there is none.
        messages_.insert(firstNormal_, message);
    }
}

bool TMessageSpool::TakeMessage(TSpoolMessage& message, std::uint32_t lowest, std::uint32_t highest,
                                bool remove) {
    std::lock_guard guard(lock_);
    const bool any = lowest == 0 || highest == 0;
    for (auto it = messages_.begin(); it != messages_.end(); ++it) {
        if (any || (it->MsgID >= lowest && it->MsgID <= highest)) {
            message = *it;
            if (remove) {
                // Erasing the marked message would leave firstNormal_ dangling, so the mark moves
                // to the next message, or to end() when none follows.
                if (it == firstNormal_) {
                    firstNormal_ = std::next(it);
                }
                messages_.erase(it);
            }
            return true;
        }
    }
    return false;
}

std::size_t TMessageSpool::Count() const {
    std::lock_guard guard(lock_);
    return messages_.size();
}

} // namespace korvinta
