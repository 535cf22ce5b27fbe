// The window's one way of working off the GUI thread: the result comes back on the owner's
// thread, a newer task supersedes an older one, a cancelled or stopped task and an owner that
// goes while its task runs.

#include "gui/BackgroundTask.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;

// Work that waits until the test lets it go, then tells whether it saw its cancellation.
struct HeldWork {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<bool> ended;
    std::future<bool> sawCancel = ended.get_future();

    BackgroundTask<int>::Work Returning(int value) {
        return [this, value](const TaskToken& token) {
            released.wait();
            ended.set_value(token.Cancelled());
            return value;
        };
    }
    // Lets the work go and waits (bounded) for it to end; whether it saw its cancellation.
    std::optional<bool> Finish() {
        release.set_value();
        if (sawCancel.wait_for(20s) != std::future_status::ready) {
            return std::nullopt;
        }
        return sawCancel.get();
    }
};

// Every pool thread has ended and whatever it posted has reached this thread.
void SettlePool() {
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
    QCoreApplication::sendPostedEvents();
}

bool ServeUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

TEST(BackgroundTask, RunsOffTheGuiThreadAndDeliversOnIt) {
    BackgroundTask<std::string> task;
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
    std::vector<std::string> results;
    task.Start(
        [&workThread](const TaskToken&) {
            workThread = QThread::currentThread();
            return std::string("готово");
        },
        [&](const std::string& result) {
            doneThread = QThread::currentThread();
            results.push_back(result);
        });
    EXPECT_TRUE(task.Running());
    ASSERT_TRUE(ServeUntil([&] { return !results.empty(); }));
    EXPECT_FALSE(task.Running());
    EXPECT_EQ(results, std::vector<std::string>{"готово"});
    EXPECT_NE(workThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(doneThread, QCoreApplication::instance()->thread());
}

TEST(BackgroundTask, StartDoesNotWaitForTheWork) {
    BackgroundTask<int> task;
    HeldWork held;
    std::vector<int> results;
    task.Start(held.Returning(7), [&](int result) { results.push_back(result); });
    // Here while the work is held: Start returned without it.
    EXPECT_TRUE(task.Running());
    EXPECT_EQ(held.Finish(), false);
    ASSERT_TRUE(ServeUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<int>{7});
}

TEST(BackgroundTask, ANewerTaskSupersedesTheOlder) {
    BackgroundTask<int> task;
    HeldWork older;
    std::vector<int> results;
    task.Start(older.Returning(1), [&](int result) { results.push_back(result); });
    task.Start([](const TaskToken&) { return 2; }, [&](int result) { results.push_back(result); });
    EXPECT_EQ(older.Finish(), true);
    ASSERT_NO_FATAL_FAILURE(SettlePool());
    EXPECT_EQ(results, std::vector<int>{2});
    EXPECT_FALSE(task.Running());
}

TEST(BackgroundTask, ACancelledTaskStopsAndIsNotDelivered) {
    BackgroundTask<int> task;
    HeldWork held;
    bool delivered = false;
    task.Start(held.Returning(1), [&](int) { delivered = true; });
    task.Cancel();
    EXPECT_FALSE(task.Running());
    EXPECT_EQ(held.Finish(), true);
    ASSERT_NO_FATAL_FAILURE(SettlePool());
    EXPECT_FALSE(delivered);
}

TEST(BackgroundTask, AStoppedTaskStillDeliversWhatItMadeOfTheStop) {
    BackgroundTask<std::string> task;
    std::promise<void> begun;
    std::vector<std::string> results;
    task.Start(
        [&begun](const TaskToken& token) {
            begun.set_value();
            while (!token.Cancelled()) {
                std::this_thread::sleep_for(1ms);
            }
            return std::string("отменено");
        },
        [&](const std::string& result) { results.push_back(result); });
    ASSERT_EQ(begun.get_future().wait_for(20s), std::future_status::ready);
    task.Stop();
    EXPECT_TRUE(task.Running());
    ASSERT_TRUE(ServeUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<std::string>{"отменено"});
}

TEST(BackgroundTask, AnOwnerGoneWhileItsTaskRunsIsLeftAlone) {
    auto task = std::make_unique<BackgroundTask<int>>();
    auto held = std::make_shared<HeldWork>();
    bool delivered = false;
    // The work keeps its own share of what it uses, as every user's work does.
    task->Start([held, work = held->Returning(1)](const TaskToken& token) { return work(token); },
                [&](int) { delivered = true; });
    task.reset(); // returns at once, the work still held
    EXPECT_EQ(held->Finish(), true);
    ASSERT_NO_FATAL_FAILURE(SettlePool());
    EXPECT_FALSE(delivered);
}

TEST(BackgroundTask, TheCallbackMayStartTheNextTask) {
    BackgroundTask<int> task;
    std::vector<int> results;
    std::function<void(int)> done = [&](int result) {
        results.push_back(result);
        if (result < 3) {
            task.Start([result](const TaskToken&) { return result + 1; }, done);
        }
    };
    task.Start([](const TaskToken&) { return 1; }, done);
    ASSERT_TRUE(ServeUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(results, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(task.Running());
}

} // namespace
} // namespace korvinta::test
