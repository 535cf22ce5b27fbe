/*
 * Sends a whole buffer on a non-blocking socket, repeating after partial sends and interrupted
 * calls and waiting in poll for room, all against one deadline.
 */
#include "ports/SocketSend.h"

#include "ports/Deadline.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace korvinta {

int SendWithin(int fd, const BYTES& bytes, std::chrono::steady_clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int left = PollMsLeft(deadline);
            pollfd entry{fd, POLLOUT, 0};
            // A deadline already past or a poll that times out ends with ETIMEDOUT; any other poll
            // result goes back to send.
            if (left == 0 || ::poll(&entry, 1, left) == 0) {
                return ETIMEDOUT;
            }
            continue;
        }
        return errno;
    }
    return 0;
}

} // namespace korvinta
