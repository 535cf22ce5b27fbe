#pragma once

#include "app/SRCParams.h"
#include "platform/Thread.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace korvinta {

// Counts the hand-overs of a thread and when the last one came.
class HandOverClock {
public:
    using Clock = std::chrono::steady_clock;

    void Data(const TSRCParams& params) {
        ++count_;
        good_ = good_ && params.State == 0;
        last_ = Clock::now();
    }
    // Serves the main thread until the next hand-over; its time, or nothing after 60 s.
    std::optional<Clock::time_point> Next() {
        const std::uint64_t seen = count_;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
        while (count_ == seen) {
            if (Clock::now() > deadline) {
                return std::nullopt;
            }
            CheckSynchronize(1);
        }
        return last_;
    }
    bool Good() const { return good_; }

private:
    std::uint64_t count_ = 0;
    bool good_ = true;
    Clock::time_point last_;
};

} // namespace korvinta
