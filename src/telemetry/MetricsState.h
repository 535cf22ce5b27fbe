#pragma once

#include "app/SRCParams.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace korvinta {

// What the metrics endpoint tells, as of one moment.
struct TMetricsSnapshot {
    bool Up = false;       // the last cycle read the controller
    bool PortLost = false; // the port or network link is lost
    std::uint64_t GoodCycles = 0;
    std::uint64_t FailedCycles = 0;
    // The record of the last good cycle, its alarm decision and when it was handed over; kept
    // through failed cycles, so graphs and alert rules see the last known values and korvinta_up
    // with the time stamp tells how old they are.
    std::optional<TSRCParams> LastGood;
    bool Alarm = false;
    std::chrono::system_clock::time_point LastGoodTime;
};

// The poller's state for the metrics endpoint. Fed on the main thread from the session's events,
// read on the HTTP server's thread; every call takes the one mutex, so a snapshot is never torn.
class TMetricsState {
public:
    // The alarm is decided with this AlarmMode, as korvinta-poll's JSON decides it.
    explicit TMetricsState(std::uint16_t alarmMode) : alarmMode_(alarmMode) {}

    // A handed-over cycle; good when its State is StateGood.
    void CycleDone(const TSRCParams& params, std::chrono::system_clock::time_point time);
    void PortLost();
    void PortRestored();

    TMetricsSnapshot Snapshot() const;

private:
    const std::uint16_t alarmMode_;
    mutable std::mutex mutex_;
    TMetricsSnapshot snapshot_;
};

} // namespace korvinta
