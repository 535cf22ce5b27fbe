/*
 * Holds a bounded queue of command records behind a mutex; Record copies a packet's transferred
 * bytes outside the lock and appends the copy, and Take hands over the whole queue by swapping it
 * out.
 */
#include "ports/IOMonitor.h"

#include <algorithm>
#include <utility>

namespace korvinta {

// A capacity of 0 is raised to 1.
TIOMonitor::TIOMonitor(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void TIOMonitor::Record(TIOCommandKind cmd, const TIOPacket& packet) {
    if (!Listening() || (!HasWriteHalf(cmd) && !HasReadHalf(cmd))) {
        return;
    }
    // Built outside the lock, so the reader never waits for the copies.
    TIOMonitorRecord record;
    record.Stamp = Now();
    record.Command = cmd;
    if (HasWriteHalf(cmd)) {
        // The whole frame, also when the write failed: its result tells how far it got.
        const std::size_t written =
            std::min<std::size_t>(packet.BytesToWrite, packet.WriteBuffer.size());
        record.Written.assign(packet.WriteBuffer.begin(),
                              packet.WriteBuffer.begin() + static_cast<std::ptrdiff_t>(written));
        record.WriteResult = packet.WriteResult;
    }
    if (HasReadHalf(cmd)) {
        const std::size_t received =
            std::min<std::size_t>(packet.BytesReceived, packet.ReadBuffer.size());
        record.Received.assign(packet.ReadBuffer.begin(),
                               packet.ReadBuffer.begin() + static_cast<std::ptrdiff_t>(received));
        record.ReadResult = packet.ReadResult;
    }
    std::lock_guard guard(lock_);
    // The new record is the one dropped, so the queue keeps the oldest until Take empties it.
    if (queue_.size() >= capacity_) {
        ++dropped_;
        return;
    }
    queue_.push_back(std::move(record));
}

std::vector<TIOMonitorRecord> TIOMonitor::Take() {
    std::vector<TIOMonitorRecord> taken;
    std::lock_guard guard(lock_);
    taken.swap(queue_);
    return taken;
}

std::uint64_t TIOMonitor::TakeDropped() {
    std::lock_guard guard(lock_);
    // Returns the count and resets it to 0.
    return std::exchange(dropped_, 0);
}

} // namespace korvinta
