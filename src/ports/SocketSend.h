#pragma once

#include "ports/CommTypes.h"

#include <chrono>

namespace korvinta {

// Sends all of bytes on a non-blocking socket, waiting for room until the deadline, never
// raising SIGPIPE. Returns 0, ETIMEDOUT when the peer took too little in time, or the errno
// value of a failed connection.
int SendWithin(int fd, const BYTES& bytes, std::chrono::steady_clock::time_point deadline);

} // namespace korvinta
