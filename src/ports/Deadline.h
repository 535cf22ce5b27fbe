#pragma once

// Time limits of the ports' waits, on the monotonic clock.

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace korvinta {

using TDeadlineClock = std::chrono::steady_clock;

// The moment ms after start; a negative ms counts as none.
inline TDeadlineClock::time_point After(TDeadlineClock::time_point start, std::int64_t ms) {
    return start + std::chrono::milliseconds(std::max<std::int64_t>(ms, 0));
}

// What is left until deadline as poll() takes it: whole milliseconds rounded up, so a wait
// never ends before the deadline; 0 once it has passed.
inline int PollMsLeft(TDeadlineClock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - TDeadlineClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace korvinta
