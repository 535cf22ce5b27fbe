/*
 * Carries calls from any thread to the main thread and runs thread objects. One process-wide
 * MainQueue holds the pending requests. Synchronize pushes a request that lives on its caller's
 * stack and blocks until the main thread marks it done. Queue pushes a heap request that whoever
 * removes it deletes, and every push calls WakeMain. The main thread takes requests off in
 * CheckSynchronize. TThread runs Run on a std::thread, which records the kernel thread id, applies
 * the priority, runs Execute, keeps any exception and then wakes the main thread.
 */
#include "platform/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <iostream>

namespace korvinta {
namespace {

// Set during static initialisation, so the thread that runs it, normally the one that goes on to
// call main, counts as the main thread.
const std::thread::id mainThreadId = std::this_thread::get_id();

// One request for the main thread: a Synchronize (the caller waits on `done`) or a queued call.
struct MainRequest {
    std::function<void()> fn;
    const void* owner = nullptr; // queued calls only
    bool synchronous = false;
    bool done = false;
    std::exception_ptr error;
};

struct MainQueue {
    std::mutex mutex;
    std::condition_variable arrived; // the main thread waits here
    std::condition_variable served;  // Synchronize callers wait here
    std::deque<MainRequest*> pending;
    std::function<void()> wake;
    std::function<void(std::exception_ptr)> queuedErrorHandler;
    bool shutDown = false;
    std::uint64_t signals = 0; // bumped by anything the main thread may be waiting for

    // Synchronize requests belong to their callers' stacks, so only queued ones are freed here.
    ~MainQueue() {
        for (MainRequest* request : pending) {
            if (!request->synchronous) {
                delete request;
            }
        }
    }
};

MainQueue& Requests() {
    static MainQueue queue;
    return queue;
}

// The hook is copied under the lock and called outside it, so a hook that itself takes the queue
// lock cannot deadlock.
void WakeMain() {
    MainQueue& q = Requests();
    std::function<void()> wake;
    {
        std::lock_guard lock(q.mutex);
        ++q.signals;
        wake = q.wake;
    }
    q.arrived.notify_all();
    if (wake) {
        wake();
    }
}

// Copied under the lock and called outside it, so the handler may itself change the queue's
// settings.
void ReportQueuedError(std::exception_ptr error) {
    std::function<void(std::exception_ptr)> handler;
    {
        std::lock_guard lock(Requests().mutex);
        handler = Requests().queuedErrorHandler;
    }
    if (handler) {
        handler(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::cerr << "korvinta: queued call failed: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "korvinta: queued call failed\n";
    }
}

// Maps a priority to a Linux nice value, where lower means more processor time: tpNormal is 0,
// tpIdle 19 and tpTimeCritical -15. A value outside the enum gets 0.
int NiceFor(TThreadPriority priority) {
    switch (priority) {
    case tpIdle:
        return 19;
    case tpLowest:
        return 10;
    case tpLower:
        return 5;
    case tpNormal:
        return 0;
    case tpHigher:
        return -5;
    case tpHighest:
        return -10;
    case tpTimeCritical:
        return -15;
    }
    return 0;
}

} // namespace

bool IsMainThread() {
    return std::this_thread::get_id() == mainThreadId;
}

bool CheckSynchronize(int timeoutMs) {
    if (!IsMainThread()) {
        return false;
    }
    MainQueue& q = Requests();
    std::unique_lock lock(q.mutex);
    // Waits only when nothing is pending. The signals counter also ends the wait on a
    // SignalMainThread, which adds no request. With timeoutMs 10 and nothing arriving, the call
    // returns false after about 10 ms.
    if (q.pending.empty() && timeoutMs > 0) {
        const std::uint64_t seen = q.signals;
        q.arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return !q.pending.empty() || q.signals != seen; });
    }
    // Serve what is there now, one at a time, so a cancellation between two calls takes effect.
    std::size_t budget = q.pending.size();
    bool ran = false;
    // The budget is the count pending at the start, so calls that a served call queues wait for
    // the next CheckSynchronize instead of keeping this one running.
    while (budget-- > 0 && !q.pending.empty()) {
        MainRequest* request = q.pending.front();
        q.pending.pop_front();
        // The lock is dropped while fn runs, so other threads can push requests and fn may use the
        // queue itself.
        lock.unlock();
        ran = true;
        std::exception_ptr error;
        try {
            request->fn();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        // done and error are written under the lock the caller waits with. Once the caller sees
        // done it may return and end the request, so nothing touches the request afterwards.
        if (request->synchronous) {
            request->error = error;
            request->done = true;
            q.served.notify_all();
        } else {
            delete request;
            if (error) {
                lock.unlock();
                ReportQueuedError(error);
                lock.lock();
            }
        }
    }
    return ran;
}

void SignalMainThread() {
    WakeMain();
}

void SetWakeMainThread(std::function<void()> wake) {
    std::lock_guard lock(Requests().mutex);
    Requests().wake = std::move(wake);
}

void SetQueuedExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(Requests().mutex);
    Requests().queuedErrorHandler = std::move(handler);
}

TThread::TThread() = default;

TThread::~TThread() {
    TerminateAndWait();
}

void TThread::BeforeDestruction() {
    TerminateAndWait();
}

// A second Start does nothing. The thread captures this, so the object must outlive the thread.
void TThread::Start() {
    if (started_) {
        return;
    }
    started_ = true;
    thread_ = std::thread([this] { Run(); });
}

void TThread::Terminate() {
    // Release pairs with the acquire in Terminated, so writes made before Terminate are visible to
    // an Execute that sees the flag.
    terminated_.store(true, std::memory_order_release);
    TerminatedSet();
}

void TThread::TerminateAndWait() {
    Terminate();
    WaitFor();
}

int TThread::WaitFor() {
    if (!started_ || !thread_.joinable()) {
        return ReturnValue();
    }
    // Joining from the thread itself would make std::thread::join throw, so the current value is
    // returned instead.
    if (thread_.get_id() == std::this_thread::get_id()) {
        return ReturnValue(); // a thread cannot wait for itself
    }
    // The main thread keeps serving requests until Execute ends, so a worker blocked in
    // Synchronize can go on. Run's WakeMain ends the 10 ms wait early.
    if (IsMainThread()) {
        while (!Finished()) {
            CheckSynchronize(10);
        }
    }
    thread_.join();
    return ReturnValue();
}

void TThread::SetPriority(TThreadPriority priority) {
    priority_.store(priority);
    ApplyPriority();
}

void TThread::ApplyPriority() {
    // nativeId_ stays 0 until Run stores it, so a priority set before Start is only stored here
    // and applied by Run.
    const int tid = nativeId_.load();
    if (tid != 0) {
        // Per-thread nice value; raising it needs privileges we may not have: ignore a refusal.
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceFor(priority_.load()));
    }
}

std::exception_ptr TThread::FatalException() const {
    std::lock_guard lock(errorMutex_);
    return fatalException_;
}

void TThread::Run() {
    // The kernel thread id, which setpriority takes to change this one thread alone.
    nativeId_.store(static_cast<int>(syscall(SYS_gettid)));
    ApplyPriority();
    try {
        Execute();
    } catch (...) {
        std::lock_guard lock(errorMutex_);
        fatalException_ = std::current_exception();
    }
    // Set after the exception is stored, so a reader that sees Finished also finds FatalException.
    finished_.store(true, std::memory_order_release);
    WakeMain(); // a main thread in WaitFor stops waiting at once
}

void TThread::Synchronize(const std::function<void()>& fn) {
    if (IsMainThread()) {
        fn();
        return;
    }
    // The request lives on this stack. The wait below keeps it alive until the main thread has set
    // done.
    MainRequest request;
    request.fn = fn;
    request.synchronous = true;
    MainQueue& q = Requests();
    {
        std::lock_guard lock(q.mutex);
        q.pending.push_back(&request);
    }
    WakeMain();
    {
        std::unique_lock lock(q.mutex);
        q.served.wait(lock, [&] { return request.done; });
    }
    if (request.error) {
        // An exception that fn threw on the main thread is thrown again here, in the caller's
        // thread.
        std::rethrow_exception(request.error);
    }
}

void TThread::Queue(const void* owner, std::function<void()> fn) {
    // Checked before the main-thread case, so after shutdown fn does not run even on the main
    // thread.
    if (QueueShutDown()) {
        return;
    }
    if (IsMainThread()) {
        fn();
        return;
    }
    // Freed by CheckSynchronize after it runs, by RemoveQueuedEvents, or by the queue's
    // destructor.
    auto* request = new MainRequest{std::move(fn), owner, false, false, nullptr};
    {
        std::lock_guard lock(Requests().mutex);
        Requests().pending.push_back(request);
    }
    WakeMain();
}

void TThread::RemoveQueuedEvents(const void* owner) {
    MainQueue& q = Requests();
    std::lock_guard lock(q.mutex);
    for (auto it = q.pending.begin(); it != q.pending.end();) {
        // Synchronize requests are never cancelled. A queued call that CheckSynchronize has
        // already taken is no longer in the list, so it still runs.
        if (!(*it)->synchronous && (*it)->owner == owner) {
            delete *it;
            it = q.pending.erase(it);
        } else {
            ++it;
        }
    }
}

void TThread::SetQueueShutDown(bool value) {
    std::lock_guard lock(Requests().mutex);
    Requests().shutDown = value;
}

bool TThread::QueueShutDown() {
    std::lock_guard lock(Requests().mutex);
    return Requests().shutDown;
}

} // namespace korvinta
