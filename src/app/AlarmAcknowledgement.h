#pragma once

// Acknowledgement of an alarm: the operator has seen the causes present now, which stay shown but
// no longer sound. A cause that was not present then sounds again; an acknowledged cause that
// clears and comes back is new again; once every cause has cleared, the acknowledgement is over.
// Causes are AlarmMode bits. Main thread only.

#include <cstdint>
#include <ctime>

namespace korvinta {

class TAlarmAcknowledgement {
public:
    // The causes of a new cycle: acknowledged causes that cleared are forgotten.
    void Update(std::uint16_t present);
    // Acknowledges every cause present; false (and nothing changes) when none is unacknowledged.
    bool Acknowledge(std::uint16_t present, std::time_t when);
    // Forgets everything (connect, disconnect).
    void Reset();

    // The present causes nobody has acknowledged: these sound and make the strip red.
    std::uint16_t Unacknowledged(std::uint16_t present) const {
        return static_cast<std::uint16_t>(present & ~acknowledged_);
    }
    std::uint16_t Acknowledged() const { return acknowledged_; }
    // When the last acknowledgement was made; meaningful while Acknowledged() is not 0.
    std::time_t Time() const { return time_; }

private:
    std::uint16_t acknowledged_ = 0;
    std::time_t time_ = 0;
};

} // namespace korvinta
