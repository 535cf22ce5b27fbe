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

// A driver's scan thread: runs the driver's scan step over and over while the driver has
// something to scan and executes queued writes, whose results it hands to the update thread. It
// never touches tags. With nothing to scan and no write queued it sleeps until woken: by a write,
// by Wake (the driver's scan work changed) or by Stop.
class TScanThread : public TCrossThread {
public:
    explicit TScanThread(TScanUpdate* updater);
    ~TScanThread() override;

    void BeforeDestruction() override;

    // Install before Start.
    void SetReadProc(const TScanReadProc& proc) { readProc_ = proc; }
    void SetWriteProc(const TScanWriteProc& proc) { writeProc_ = proc; }
    // Whether the driver has anything to scan; unset: always.
    void SetScanWorkCheck(const TScanWorkCheck& check) { scanWork_ = check; }
    // Milliseconds to pause after every cycle; 0: none.
    std::uint32_t MinimumPause() const { return minimumPause_.load(); }
    void SetMinimumPause(std::uint32_t ms) { minimumPause_.store(ms); }

    // Queues a write; raises "The thread is suspended?" when the thread was never started.
    void ScanWrite(std::unique_ptr<TQueuedWrite> write);
    // Waits until Execute has begun (returns at once when the thread was never started).
    void WaitStarted();
    // Tells the thread that the driver's scan work may have changed; any thread.
    void Wake() { wake_.SetEvent(); }
    // Asks the thread to end and waits for it, serving the main thread's requests meanwhile.
    void Stop();

protected:
    void Execute() override;

private:
    void ProcessWrites();
    bool HasScanWork() const;
    void ScanOnce();
    void Pause(std::uint32_t ms);

    TScanReadProc readProc_;
    TScanWriteProc writeProc_;
    TScanWorkCheck scanWork_;
    TCrossEvent started_{true, false};
    TCrossEvent ended_{true, false};
    // Set by a queued write, Wake and Stop; ends a sleep or a pause at once.
    TCrossEvent wake_{true, false};
    std::atomic<std::uint32_t> minimumPause_{0};
    TMessageSpool<std::unique_ptr<TQueuedWrite>> spool_;
    TScanUpdate* const updater_;
};

} // namespace korvinta
