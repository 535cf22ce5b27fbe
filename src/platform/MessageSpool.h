#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

namespace korvinta {

template <class TPayload> struct TSpoolMessage {
    std::uint32_t MsgID = 0;
    TPayload Payload{};
    bool Priority = false;
};

// A thread-safe message queue with a priority lane: all priority messages in the order they were
// posted, then all normal ones in theirs. Each message owns its payload: whatever is still queued
// when the spool goes is released with it.
template <class TPayload> class TMessageSpool {
public:
    using TMessage = TSpoolMessage<TPayload>;

    void QueueMessage(std::uint32_t msgID, TPayload payload, bool priority) {
        std::lock_guard guard(lock_);
        TMessage message{msgID, std::move(payload), priority};
        if (!priority) {
            auto inserted = messages_.insert(messages_.end(), std::move(message));
            if (firstNormal_ == messages_.end()) {
                firstNormal_ = inserted;
            }
        } else {
            // Just before the first normal message, or at the end when there is none.
            messages_.insert(firstNormal_, std::move(message));
        }
    }

    // Removes and answers the first message whose MsgID lies in lowest..highest (any message when
    // either bound is 0); nothing when there is none.
    std::optional<TMessage> TakeMessage(std::uint32_t lowest, std::uint32_t highest) {
        std::lock_guard guard(lock_);
        const bool any = lowest == 0 || highest == 0;
        for (auto it = messages_.begin(); it != messages_.end(); ++it) {
            if (any || (it->MsgID >= lowest && it->MsgID <= highest)) {
                std::optional<TMessage> message(std::move(*it));
                if (it == firstNormal_) {
                    firstNormal_ = std::next(it);
                }
                messages_.erase(it);
                return message;
            }
        }
        return std::nullopt;
    }

    std::size_t Count() const {
        std::lock_guard guard(lock_);
        return messages_.size();
    }

private:
    mutable std::mutex lock_;
    std::list<TMessage> messages_;
    typename std::list<TMessage>::iterator firstNormal_ = messages_.end();
};

} // namespace korvinta
