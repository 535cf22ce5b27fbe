#pragma once

#include "platform/Thread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace korvinta {

// The message of the E that fn raises; "" when it raises nothing.
template <class E, class F> std::string ThrownMessage(F fn) {
    try {
        fn();
    } catch (const E& e) {
        return e.what();
    }
    return {};
}

// Notices, without serving it, that a thread has asked the main thread to run something, so a
// test can act while a delivery is waiting there.
class TPendingMainRequest {
public:
    TPendingMainRequest() {
        // The hook may still run on another thread after it was removed: it keeps its flag.
        SetWakeMainThread([arrived = arrived_] { arrived->store(true); });
    }
    ~TPendingMainRequest() { SetWakeMainThread({}); }
    TPendingMainRequest(const TPendingMainRequest&) = delete;
    TPendingMainRequest& operator=(const TPendingMainRequest&) = delete;

    // Waits (at most limitMs) for a request without serving any; returns whether one came.
    bool Wait(int limitMs = 10000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!arrived_->load() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return arrived_->load();
    }

private:
    std::shared_ptr<std::atomic<bool>> arrived_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace korvinta
