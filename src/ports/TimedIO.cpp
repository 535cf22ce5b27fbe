/*
 * Runs read and write loops on a non-blocking descriptor. Each call tries the transfer first and
 * waits in WaitOnDevice for readiness or the deadline only when the device would block. A hang-up,
 * error or end of input is waited out with sleep_until. BoundedDrain instead polls the size of the
 * output queue until it empties or its limit ends.
 */
#include "ports/TimedIO.h"

#include "ports/Deadline.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace korvinta {
namespace {

using Clock = std::chrono::steady_clock;

enum TWaitOutcome { woReady, woTimeUp, woHangUp };

// Waits until fd is ready for `events` or the deadline passes.
TWaitOutcome WaitOnDevice(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // The time left is recomputed on each pass, so retries after EINTR never stretch the
        // deadline. For example, 1.5 s left becomes a timespec of 1 s and 500000000 ns.
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            return woTimeUp;
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec limit{static_cast<time_t>(ns / 1000000000),
                             static_cast<long>(ns % 1000000000)};
        pollfd entry{fd, events, 0};
        const int ready = ::ppoll(&entry, 1, &limit, nullptr);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A ppoll failure other than EINTR ends the wait as a hang-up. So does a hang-up, error or
        // invalid-descriptor flag in revents.
        if (ready < 0 || (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return woHangUp;
        }
        if (ready > 0) {
            return woReady;
        }
    }
}

} // namespace

std::uint32_t TimedRead(int fd, std::uint8_t* buffer, std::uint32_t count, std::int64_t totalMs,
                        std::int64_t intervalMs) {
    const Clock::time_point totalDeadline = After(Clock::now(), totalMs);
    Clock::time_point deadline = totalDeadline;
    std::uint32_t received = 0;
    while (received < count) {
        const ssize_t n = ::read(fd, buffer + received, count - received);
        if (n > 0) {
            received += static_cast<std::uint32_t>(n);
            if (intervalMs > 0) {
                // With totalMs 1000 and intervalMs 50, a byte at 200 ms moves the limit to 250 ms.
                // The interval never pushes the limit past the total.
                deadline = std::min(totalDeadline, After(Clock::now(), intervalMs));
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        const bool empty = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        // read returning 0 is treated as a hang-up, like any error other than EAGAIN.
        const TWaitOutcome outcome = empty ? WaitOnDevice(fd, POLLIN, deadline) : woHangUp;
        if (outcome == woTimeUp) {
            break;
        }
        if (outcome == woHangUp) {
            // Data that arrived before the hang-up is still read; then the device is gone.
            const ssize_t rest = ::read(fd, buffer + received, count - received);
            if (rest > 0) {
                received += static_cast<std::uint32_t>(rest);
                continue;
            }
            // This sleeps to the current limit, which after a byte may be the interval's limit
            // rather than totalMs.
            std::this_thread::sleep_until(deadline);
            break;
        }
    }
    return received;
}

std::uint32_t TimedWrite(int fd, const std::uint8_t* data, std::uint32_t count,
                         std::int64_t limitMs) {
    const Clock::time_point deadline = After(Clock::now(), limitMs);
    std::uint32_t sent = 0;
    while (sent < count) {
        const ssize_t n = ::write(fd, data + sent, count - sent);
        if (n > 0) {
            sent += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        const bool full = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        const TWaitOutcome outcome = full ? WaitOnDevice(fd, POLLOUT, deadline) : woHangUp;
        if (outcome == woTimeUp) {
            break;
        }
        if (outcome == woHangUp) {
            std::this_thread::sleep_until(deadline);
            break;
        }
    }
    return sent;
}

void BoundedDrain(int fd, std::int64_t limitMs) {
    const Clock::time_point deadline = After(Clock::now(), limitMs);
    int queued = 0;
    // tcdrain could wait for ever on a line that does not send; poll the queue instead.
    while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace korvinta
