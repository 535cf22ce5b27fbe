#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace korvinta {

enum TWaitResult : std::uint8_t { wrSignaled, wrTimeout, wrAbandoned, wrError };

constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;

// A waitable event, manual- or auto-reset, usable from any thread.
class TCrossEvent {
public:
    TCrossEvent(bool manualReset, bool initialState);
    TCrossEvent(const TCrossEvent&) = delete;
    TCrossEvent& operator=(const TCrossEvent&) = delete;

    bool SetEvent();
    bool ResetEvent();
    // Waits up to timeoutMs (INFINITE: no limit). An auto-reset event is cleared by the wait it
    // releases.
    TWaitResult WaitFor(std::uint32_t timeoutMs);

    bool ManualReset() const { return manualReset_; }

private:
    const bool manualReset_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signaled_;
};

} // namespace korvinta
