#pragma once

#include <chrono>
#include <cstddef>

namespace korvinta {

// How long after a request began its reply may start, so that a pseudo-terminal behaves like a
// line at `baud` (10 bits per byte, both frames on the wire) plus the controller's own turnaround.
// A baud rate of 0 means no line time.
std::chrono::microseconds ReplyLatency(std::size_t requestBytes, std::size_t replyBytes,
                                       unsigned baud, std::chrono::milliseconds turnaround);

} // namespace korvinta
