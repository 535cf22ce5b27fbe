#pragma once

#include <cstdint>

namespace korvinta {

// Reads and writes on a non-blocking terminal under time limits, waiting with poll() on the
// monotonic clock. A device that is gone (hang-up, I/O error) is waited out until the limit
// ends, so callers that retry never spin.

// Reads up to count bytes into buffer; ends when all arrived, when totalMs have passed, or when
// intervalMs (if above 0) pass after a byte without another. Returns the bytes read.
std::uint32_t TimedRead(int fd, std::uint8_t* buffer, std::uint32_t count, std::int64_t totalMs,
                        std::int64_t intervalMs);

// Writes up to count bytes within limitMs. Returns the bytes the device accepted.
std::uint32_t TimedWrite(int fd, const std::uint8_t* data, std::uint32_t count,
                         std::int64_t limitMs);

// Waits until the output queue is empty, at most limitMs.
void BoundedDrain(int fd, std::int64_t limitMs);

} // namespace korvinta
