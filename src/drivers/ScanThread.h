#pragma once

#include "drivers/ProtocolTypes.h"
#include "drivers/QueuedWrite.h"
#include "platform/CrossEvent.h"
#include "platform/CrossThread.h"
#include "platform/MessageSpool.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace korvinta {

class TScanUpdate;

// Message of a queued write (to the scan thread) and of a finished one (to the update thread).
constexpr std::uint32_t ScanWriteMessage = 205;

// A driver's scan thread: runs the driver's scan step over and over and executes queued writes,
// whose results it hands to the update thread. It never touches tags.
class TScanThread : public TCrossThread {
public:
    explicit TScanThread(TScanUpdate* updater);
    ~TScanThread() override;

    void BeforeDestruction() override;

    // Install before Start.
    void SetReadProc(const TScanReadProc& proc) { readProc_ = proc; }
    void SetWriteProc(const TScanWriteProc& proc) { writeProc_ = proc; }
    // Milliseconds to pause after every cycle; 0: none.
    std::uint32_t MinimumPause() const { return minimumPause_.load(); }
    void SetMinimumPause(std::uint32_t ms) { minimumPause_.store(ms); }

    // Queues a write; raises "The thread is suspended?" when the thread was never started.
    void ScanWrite(std::unique_ptr<TQueuedWrite> write);
    // Waits until Execute has begun (returns at once when the thread was never started).
    void WaitStarted();
    // Asks the thread to end and waits for it, serving the main thread's requests meanwhile.
    void Stop();

protected:
    void Execute() override;

private:
    void ProcessWrites();
    void ScanOnce();
    void Pause(std::uint32_t ms);

    TScanReadProc readProc_;
    TScanWriteProc writeProc_;
    TCrossEvent started_{true, false};
    TCrossEvent writeEvent_{true, false};
    TCrossEvent ended_{true, false};
    TCrossEvent stopping_{true, false}; // ends a pause at once
    std::atomic<std::uint32_t> minimumPause_{0};
    TMessageSpool spool_;
    TScanUpdate* const updater_;
};

} // namespace korvinta
