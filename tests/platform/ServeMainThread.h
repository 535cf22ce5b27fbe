#pragma once

#include "platform/Thread.h"

#include <chrono>
#include <functional>

namespace korvinta {

// Serves main-thread requests until done() holds or limitMs pass; returns done().
inline bool ServeUntil(const std::function<bool()>& done, int limitMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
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
