/*
 * Rebuilds a Windows-style event from a mutex, a condition variable and a signaled_ flag. SetEvent
 * sets the flag under the lock and wakes waiters. WaitFor waits for the flag, and for an
 * auto-reset event it clears the flag again.
 */
#include "platform/CrossEvent.h"

#include <chrono>

namespace korvinta {

TCrossEvent::TCrossEvent(bool manualReset, bool initialState)
    : manualReset_(manualReset), signaled_(initialState) {}

bool TCrossEvent::SetEvent() {
    {
        std::lock_guard lock(mutex_);
        signaled_ = true;
    }
    if (manualReset_) {
        changed_.notify_all();
    } else {
        // Only one waiter can take an auto-reset signal, so waking one is enough.
        changed_.notify_one();
    }
    return true;
}

bool TCrossEvent::ResetEvent() {
    std::lock_guard lock(mutex_);
    signaled_ = false;
    return true;
}

TWaitResult TCrossEvent::WaitFor(std::uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    if (timeoutMs == INFINITE) {
        // The predicate passes at once when the event was set before the wait, and it makes the
        // wait ignore spurious wakeups.
        changed_.wait(lock, [this] { return signaled_; });
    } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [this] { return signaled_; })) {
        return wrTimeout;
    }
    if (!manualReset_) {
        signaled_ = false;
    }
    return wrSignaled;
}

} // namespace korvinta
