#pragma once

#include "platform/Object.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace korvinta {

enum TThreadPriority : std::uint8_t {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

// A thread object: created suspended, started with Start, asked to end with Terminate. Execute is
// the body. Synchronize runs a function on the main thread and waits for it (exceptions travel
// back); Queue runs one there later. The main thread serves both in CheckSynchronize, and WaitFor
// on the main thread keeps serving them, so a thread blocked in Synchronize can finish.
//
// A derived class that owns state its Execute uses must stop the thread before that state goes:
// release it through TFree (BeforeDestruction terminates and waits) or call TerminateAndWait first
// in its destructor.
class TThread : public TObject {
public:
    TThread();
    ~TThread() override;

    void BeforeDestruction() override;

    void Start();
    void Terminate();
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
    bool Started() const { return started_; }
    bool Finished() const { return finished_.load(std::memory_order_acquire); }

    // Waits for the end of Execute and returns ReturnValue. On the main thread it serves
    // Synchronize and Queue requests while it waits. A thread that was never started returns at
    // once.
    int WaitFor();
    void TerminateAndWait();

    // Best effort: Linux may refuse a raised priority; that is ignored.
    void SetPriority(TThreadPriority priority);
    TThreadPriority Priority() const { return priority_.load(); }

    // The exception that ended Execute, if one did.
    std::exception_ptr FatalException() const;
    int ReturnValue() const { return returnValue_.load(); }

    // Runs fn on the main thread and waits for it; on the main thread it runs fn at once.
    static void Synchronize(const std::function<void()>& fn);
    // Runs fn on the main thread later, tagged with owner so it can be cancelled; on the main
    // thread it runs fn at once. Nothing is queued once the queue has been shut down.
    static void Queue(const void* owner, std::function<void()> fn);
    // Cancels every queued call of owner that has not started yet.
    static void RemoveQueuedEvents(const void* owner);

    // The application's queue of main-thread calls is shut down when the program ends.
    static void SetQueueShutDown(bool value);
    static bool QueueShutDown();

protected:
    virtual void Execute() = 0;
    // Called by Terminate, on the terminating thread: a thread that sleeps on its own events
    // wakes itself here.
    virtual void TerminatedSet() {}
    void SetReturnValue(int value) { returnValue_.store(value); }

private:
    void Run();
    void ApplyPriority();

    std::thread thread_;
    bool started_ = false;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int> returnValue_{0};
    std::atomic<TThreadPriority> priority_{tpNormal};
    std::atomic<int> nativeId_{0};
    mutable std::mutex errorMutex_;
    std::exception_ptr fatalException_;
};

// Main-thread side of the synchronisation.
bool IsMainThread();
// Serves pending Synchronize and Queue requests; waits up to timeoutMs for one to arrive when none
// is pending. Returns whether anything ran. Does nothing off the main thread.
bool CheckSynchronize(int timeoutMs = 0);
// Ends a CheckSynchronize wait at once without giving the main thread anything to run: for a
// thread that the main thread waits for, serving requests meanwhile, to say it is done.
void SignalMainThread();
// Called (from any thread) whenever a request for the main thread arrives, so an event loop can
// schedule CheckSynchronize. Pass an empty function to remove it.
void SetWakeMainThread(std::function<void()> wake);
// Where exceptions of queued calls go (they have no caller to reach); by default they are written
// to standard error.
void SetQueuedExceptionHandler(std::function<void(std::exception_ptr)> handler);

} // namespace korvinta
