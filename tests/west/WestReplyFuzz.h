#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvinta {

// The West ASCII driver and its reply parsers fed with arbitrary input. Control bytes:
//   0     bits 0-1 what runs: 0 the parsers and the value encoder alone, 1 a read, 2 a write,
//         3 a scan step; bits 2-3 the write failure (none, time-out, not ready, port error);
//         bits 4-5 which command (first to fourth) fails its write
//   1     the parameter (0 to 31; 28 and up are no parameter)
//   2     the station: bit 7 set, the low seven bits (0 to 127); else controller 5
//   3-10  the value to write, a double as it lies in memory
// The rest is what the controller sends. Returns "" when everything the driver promises held,
// else what broke; crashes and hangs are for the sanitizers and the caller to see.
std::string RunWestReplies(const std::uint8_t* data, std::size_t size);

} // namespace korvinta
