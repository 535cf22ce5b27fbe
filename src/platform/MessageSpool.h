#pragma once

#include <cstdint>
#include <list>
#include <mutex>

namespace korvinta {

struct TSpoolMessage {
    std::uint32_t MsgID = 0;
    std::uintptr_t lParam = 0;
    std::uintptr_t wParam = 0;
    bool Priority = false;
};

// A thread-safe message queue with a priority lane: all priority messages in the order they were
// posted, then all normal ones in theirs. The spool never owns what a message's parameters point
// to; whoever takes a message is responsible for it.
class TMessageSpool {
public:
    void QueueMessage(std::uint32_t msgID, std::uintptr_t wParam, std::uintptr_t lParam,
                      bool priority);
    // Finds the first message whose MsgID lies in lowest..highest (any message when either bound
    // is 0), copies it out and removes it when asked.
    bool TakeMessage(TSpoolMessage& message, std::uint32_t lowest, std::uint32_t highest,
                     bool remove);
    std::size_t Count() const;

private:
    mutable std::mutex lock_;
    std::list<TSpoolMessage> messages_;
    std::list<TSpoolMessage>::iterator firstNormal_ = messages_.end();
};

} // namespace korvinta
