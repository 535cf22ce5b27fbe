#pragma once

// Work the window does off the GUI thread (reading the store, writing files, listing ports), one
// way for all of it: BackgroundTask<Result> runs a function on a pool thread and hands what it
// returns to its own callback on the thread that owns the task (the GUI thread).
//
// Thread and lifetime contract:
// - Start, Stop, Cancel, Running and the destructor are called on the owner's thread only.
// - The work runs on a pool thread and gets a TaskToken it should look at between steps; it
//   must not touch the owner (capture copies or shared data) and must not throw: a failure is
//   part of its result. Start never waits for it.
// - The callback runs on the owner's thread, later, and only for the task started last: a newer
//   Start, Cancel or the end of the BackgroundTask drops the result of the one before.
// - Destroying the BackgroundTask while its work runs cancels the work and leaves at once; the
//   pool thread finishes alone and its result goes nowhere. The application waits for the pool
//   threads when it ends.

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace korvinta {

// What a running task looks at to learn that it should stop. Shared by the owner and the pool
// thread; whichever ends last frees it.
class TaskToken {
public:
    bool Cancelled() const { return cancelled_.load(); }
    // For readers that watch a flag themselves.
    const std::atomic<bool>& Flag() const { return cancelled_; }
    void Cancel() { cancelled_.store(true); }

private:
    std::atomic<bool> cancelled_{false};
};

// The way back from pool threads to the owner's thread. The owner closes it before its receiver
// goes, so a late pool thread posts nowhere instead of to a destroyed object.
class TaskReturn {
public:
    explicit TaskReturn(QObject* receiver) : receiver_(receiver) {}

    // Runs call on the receiver's thread later; dropped once closed.
    void Post(std::function<void()> call);
    void Close();

private:
    std::mutex lock_;
    QObject* receiver_; // guarded by lock_
};

// Runs job on a thread of the application's pool.
void RunOnPool(std::function<void()> job);

template <class Result> class BackgroundTask final {
public:
    using Work = std::function<Result(const TaskToken&)>;
    using Done = std::function<void(Result)>;

    BackgroundTask() = default;
    ~BackgroundTask() {
        Cancel();
        return_->Close();
    }
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Runs work on a pool thread and then done with its result on this thread. A task still
    // running is cancelled and its result dropped.
    void Start(Work work, Done done) {
        Cancel();
        auto token = std::make_shared<TaskToken>();
        current_ = token;
        done_ = std::move(done);
        RunOnPool([work = std::move(work), token, back = return_, self = this] {
            auto result = std::make_shared<Result>(work(*token));
            // Runs only while `self` is there: the way back is closed before it goes.
            back->Post([self, token, result] { self->Deliver(token, std::move(*result)); });
        });
    }

    // Asks the running task to stop early; what it returns then is still delivered (a save that
    // tells it was cancelled).
    void Stop() {
        if (current_) {
            current_->Cancel();
        }
    }

    // Asks the running task to stop and drops its result.
    void Cancel() {
        Stop();
        current_.reset();
        done_ = nullptr;
    }

    // A task is started and its result not delivered yet.
    bool Running() const { return current_ != nullptr; }

private:
    void Deliver(const std::shared_ptr<TaskToken>& token, Result result) {
        if (token != current_) {
            return; // superseded or cancelled
        }
        current_.reset();
        // The callback may start the next task, which sets a new one.
        const Done done = std::move(done_);
        done_ = nullptr;
        done(std::move(result));
    }

    QObject receiver_; // deliveries are posted to it, so they end with it
    const std::shared_ptr<TaskReturn> return_ = std::make_shared<TaskReturn>(&receiver_);
    std::shared_ptr<TaskToken> current_;
    Done done_;
};

} // namespace korvinta
