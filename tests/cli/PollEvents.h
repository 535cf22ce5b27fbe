#pragma once

// Reading korvinta-poll's JSON lines in tests.

#include "sim/ChildProcess.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace korvinta::test {

// The next printed event; a null value when none came in time.
inline nlohmann::json NextPollEvent(ChildProcess& poll, std::chrono::milliseconds timeout) {
    const std::optional<std::string> line = poll.ReadLine(timeout);
    return line ? nlohmann::json::parse(*line) : nlohmann::json();
}

// Events until one with this text; false when it did not come.
inline bool SkipToPollEvent(ChildProcess& poll, const std::string& event,
                            std::chrono::milliseconds timeout) {
    for (nlohmann::json next = NextPollEvent(poll, timeout); !next.is_null();
         next = NextPollEvent(poll, timeout)) {
        if (next["event"] == event) {
            return true;
        }
    }
    return false;
}

} // namespace korvinta::test
