#pragma once

#include "platform/DateTime.h"
#include "ports/CommTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace korvinta {

// One IO command as the line saw it: what went out and what came back, with their results.
struct TIOMonitorRecord {
    TDateTime Stamp = 0;
    TIOCommandKind Command = iocNone;
    BYTES Written; // the frame sent; empty when the command has no write half
    TIOResult WriteResult = iorNone;
    BYTES Received; // only the bytes that arrived
    TIOResult ReadResult = iorNone;
};

// The in-memory IO log a live view reads: the port hands over every command while someone
// listens, the reader takes them whenever it likes. The port never waits for the reader beyond
// a brief lock, and while nobody listens a command costs one atomic load: no copy, no
// allocation. When the reader falls behind, the queue keeps the oldest records and counts the
// ones it had to drop.
class TIOMonitor {
public:
    static constexpr std::size_t DefaultCapacity = 4096;

    explicit TIOMonitor(std::size_t capacity = DefaultCapacity);

    bool Listening() const { return listening_.load(std::memory_order_relaxed); }
    void SetListening(bool value) { listening_.store(value, std::memory_order_relaxed); }

    // Any thread; a no-op while nobody listens.
    void Record(TIOCommandKind cmd, const TIOPacket& packet);

    // Everything queued since the last call, oldest first.
    std::vector<TIOMonitorRecord> Take();
    // Records dropped since the last call because the queue was full.
    std::uint64_t TakeDropped();

private:
    const std::size_t capacity_;
    std::atomic<bool> listening_{false};
    std::mutex lock_;
    std::vector<TIOMonitorRecord> queue_;
    std::uint64_t dropped_ = 0;
};

} // namespace korvinta
