#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvinta {

using SimBytes = std::vector<std::uint8_t>;
using SimClock = std::chrono::steady_clock;

// One complete request taken off the line, with the arrival time of its first byte.
struct ReceivedFrame {
    SimBytes bytes;
    SimClock::time_point start;
};

// Cuts the byte stream of the line into requests. A pseudo-terminal delivers bytes in bursts
// without the line's silences, so each protocol finds its frame ends from the bytes themselves and
// uses a short silence only to give up on a partial frame.
class FrameSplitter {
public:
    virtual ~FrameSplitter() = default;

    // Adds bytes that arrived at `now`; answers the requests they complete.
    virtual std::vector<ReceivedFrame> Feed(const std::uint8_t* data, std::size_t length,
                                            SimClock::time_point now) = 0;
    // The line has been silent for SilenceLimit() since the last byte: answers what still makes
    // a request and discards the rest.
    virtual std::vector<ReceivedFrame> Silence() = 0;
    // Whether bytes are waiting for the rest of their frame.
    virtual bool HasPartial() const = 0;

    static constexpr std::chrono::milliseconds SilenceLimit{50};
};

} // namespace korvinta
