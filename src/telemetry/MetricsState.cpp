/*
 * Keeps one TMetricsSnapshot under a mutex; cycle events and port events update it in place, and
 * Snapshot copies it whole.
 */
#include "telemetry/MetricsState.h"

#include "app/AlarmRule.h"

namespace korvinta {

void TMetricsState::CycleDone(const TSRCParams& params,
                              std::chrono::system_clock::time_point time) {
    const bool good = params.State == StateGood;
    // The alarm is worked out before the lock is taken, and only for a good cycle; a failed cycle
    // leaves LastGood, Alarm and LastGoodTime as they were.
    const bool alarm = good && AlarmPresent(params, alarmMode_);
    const std::lock_guard lock(mutex_);
    snapshot_.Up = good;
    if (!good) {
        ++snapshot_.FailedCycles;
        return;
    }
    ++snapshot_.GoodCycles;
    snapshot_.LastGood = params;
    snapshot_.Alarm = alarm;
    snapshot_.LastGoodTime = time;
}

void TMetricsState::PortLost() {
    const std::lock_guard lock(mutex_);
    snapshot_.PortLost = true;
    // Losing the port also clears Up, while restoring it leaves Up for the next good cycle to set.
    snapshot_.Up = false;
}

void TMetricsState::PortRestored() {
    const std::lock_guard lock(mutex_);
    snapshot_.PortLost = false;
}

TMetricsSnapshot TMetricsState::Snapshot() const {
    const std::lock_guard lock(mutex_);
    return snapshot_;
}

} // namespace korvinta
