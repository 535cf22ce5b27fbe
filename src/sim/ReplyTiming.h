#pragma once

#include <chrono>
#include <cstddef>

namespace korvinta {

// How long after a request began its reply may start, so that a pseudo-terminal behaves like a
// line at `baud` (10 bits per byte, both frames on the wire) plus the controller's own turnaround.
// A baud rate of 0 means no line time.
std::chrono::microseconds ReplyLatency(std::size_t requestBytes, std::size_t replyBytes,
                                       unsigned baud, std::chrono::milliseconds turnaround);

// The time of one character (10 bits) at `baud`, rounded up; `baud` is not 0.
std::chrono::microseconds CharacterTime(unsigned baud);

// With line timing the reply's first byte follows the request's own time on the wire, the
// 3.5-character silence that ends a request and the turnaround; its other bytes follow one
// character time apart.
std::chrono::microseconds PacedReplyStart(std::size_t requestBytes, unsigned baud,
                                          std::chrono::milliseconds turnaround);

} // namespace korvinta
