#pragma once

// Tests on the main thread of a program without an event loop: they serve the requests that
// other threads send there (Synchronize, Queue) while they wait for what those threads do.

#include "platform/Thread.h"

#include <chrono>
#include <functional>

namespace korvinta {

// Serves main-thread requests until done() holds or the limit passes; returns done(). The
// limit only keeps a fault from hanging the test.
inline bool ServeUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        CheckSynchronize(5);
    }
    return done();
}

// Serves main-thread requests for a while, so that anything queued wrongly would show.
inline void ServeFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        CheckSynchronize(5);
    }
}

} // namespace korvinta
