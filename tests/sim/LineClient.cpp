/*
 * Gives a test the master's end of a line, either a terminal device put into raw mode or a TCP
 * connection, and keeps its single descriptor in fd_, which every later call checks before use.
 * Write sends a buffer in one write call, and Read waits in poll against one deadline shared by
 * all its partial reads. ReadUntilQuiet repeats Read until a whole quiet period brings nothing.
 * Transact adds the CRC, writes, then reads a reply of known length. When the open or connect
 * fails, fd_ stays -1, and then every operation returns false or an empty buffer.
 */
#include "sim/LineClient.h"

#include "modbus/Crc16.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace korvinta::test {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

LineClient::LineClient(const std::string& path) {
    // O_NONBLOCK keeps the open itself from waiting, and later reads never stall, because Read
    // does its waiting in poll.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        // A failed open does not throw; fd_ stays negative and IsOpen reports false.
        return;
    }
    // Raw mode turns off line editing, echo and character translation so frame bytes pass
    // unchanged; when tcgetattr fails the mode is left as it is, and tcflush still drops anything
    // queued before the test.
    termios mode{};
    if (::tcgetattr(fd_, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(fd_, TCSANOW, &mode);
    }
    ::tcflush(fd_, TCIOFLUSH);
}

LineClient::LineClient(const TcpAddress& address) {
    sockaddr_in6 in6{};
    sockaddr_in in4{};
    const sockaddr* peer = nullptr;
    socklen_t size = 0;
    // The host must be numeric: IPv6 is tried first, then IPv4, and a name fails both and leaves
    // fd_ at -1.
    if (::inet_pton(AF_INET6, address.host.c_str(), &in6.sin6_addr) == 1) {
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(static_cast<std::uint16_t>(address.port));
        peer = reinterpret_cast<const sockaddr*>(&in6);
        size = sizeof in6;
    } else if (::inet_pton(AF_INET, address.host.c_str(), &in4.sin_addr) == 1) {
        in4.sin_family = AF_INET;
        in4.sin_port = htons(static_cast<std::uint16_t>(address.port));
        peer = reinterpret_cast<const sockaddr*>(&in4);
        size = sizeof in4;
    } else {
        return;
    }
    // Connecting on loopback is immediate; the socket turns non-blocking afterwards.
    fd_ = ::socket(peer->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The connect runs while the socket is still blocking, and only afterwards is O_NONBLOCK added
    // to the existing flags; a failure in either step closes the socket.
    if (fd_ >= 0 && (::connect(fd_, peer, size) != 0 ||
                     ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK) != 0)) {
        ::close(fd_);
        fd_ = -1;
    }
}

LineClient::~LineClient() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// speedCode goes straight to cfsetspeed, which sets both directions; false when closed or when any
// of the three calls fails.
bool LineClient::SetSpeed(unsigned speedCode) {
    termios mode{};
    return fd_ >= 0 && ::tcgetattr(fd_, &mode) == 0 &&
           ::cfsetspeed(&mode, static_cast<speed_t>(speedCode)) == 0 &&
           ::tcsetattr(fd_, TCSANOW, &mode) == 0;
}

bool LineClient::Write(const Bytes& bytes) {
    // A short write counts as failure, with no retry.
    return fd_ >= 0 &&
           ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

LineClient::Bytes LineClient::Read(std::size_t count, std::chrono::milliseconds timeout) {
    Bytes bytes;
    // The deadline is fixed once: with a 5000 ms timeout and a first chunk at 1200 ms, the next
    // poll waits at most 3800 ms.
    const Clock::time_point deadline = Clock::now() + timeout;
    while (fd_ >= 0 && bytes.size() < count) {
        // Rounding up means a remaining 0.3 ms still polls for 1 ms instead of ending early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd{fd_, POLLIN, 0};
        if (left <= 0 || ::poll(&fd, 1, static_cast<int>(left)) <= 0) {
            break;
        }
        std::uint8_t chunk[512];
        // Never asks for more than is still missing, so the result never exceeds count.
        const ssize_t length = ::read(fd_, chunk, std::min(sizeof chunk, count - bytes.size()));
        // Zero (the peer closed) or an error ends the read with what was collected.
        if (length <= 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + length);
    }
    return bytes;
}

LineClient::Bytes LineClient::ReadUntilQuiet(std::chrono::milliseconds quiet) {
    constexpr std::size_t Enough = 65536; // a peer that never stops still ends the wait
    Bytes bytes;
    while (bytes.size() < Enough) {
        Bytes more = Read(4096, quiet);
        // An empty Read means a whole quiet period passed with no byte.
        if (more.empty()) {
            break;
        }
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    return bytes;
}

LineClient::Bytes LineClient::Transact(Bytes frame, std::size_t replyLength,
                                       std::chrono::milliseconds timeout) {
    // Two bytes are added before AppendCrc16 runs, since the caller's frame comes without its CRC.
    frame.resize(frame.size() + 2);
    AppendCrc16(frame);
    if (!Write(frame)) {
        return {};
    }
    return Read(replyLength, timeout);
}

} // namespace korvinta::test
