#include "ports/TcpConnect.h"

#include "ports/Deadline.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace korvinta {
namespace {

using Clock = std::chrono::steady_clock;

// Keep-alive: the first probe after 10 s of silence, then every 5 s, given up after 3: a dead
// peer is found 25 s after it went quiet. Data not acknowledged for as long fails the same way.
constexpr int KeepIdleSeconds = 10;
constexpr int KeepIntervalSeconds = 5;
constexpr int KeepCount = 3;
constexpr unsigned UserTimeoutMs = 25000;

// A resolution shared with the thread that runs it, so that an attempt can give up on it: the
// thread finishes on its own and releases its share.
struct TResolution {
    TResolution() : Done(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~TResolution() {
        if (List != nullptr) {
            ::freeaddrinfo(List);
        }
        if (Done >= 0) {
            ::close(Done);
        }
    }
    TResolution(const TResolution&) = delete;
    TResolution& operator=(const TResolution&) = delete;

    const int Done; // readable once the resolver has answered
    std::mutex Lock;
    int Code = 0;
    int Error = 0;
    addrinfo* List = nullptr;
};

// Waits until fd shows events, cancelFd is readable, or the deadline passes: 0 ready, else an
// errno value.
int WaitFor(int fd, short events, int cancelFd, Clock::time_point deadline) {
    for (;;) {
        pollfd entries[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
        const int ready = ::poll(entries, cancelFd >= 0 ? 2 : 1, PollMsLeft(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return errno;
        }
        if (ready == 0) {
            return ETIMEDOUT;
        }
        if (cancelFd >= 0 && (entries[1].revents & POLLIN) != 0) {
            return ECANCELED;
        }
        return 0;
    }
}

TTcpConnection Resolve(const std::string& host, std::uint16_t port, int cancelFd,
                       Clock::time_point deadline, std::shared_ptr<TResolution>& result) {
    auto resolution = std::make_shared<TResolution>();
    if (resolution->Done < 0) {
        return {-1, errno, {}};
    }
    std::thread([resolution, name = BareHost(host), service = std::to_string(port)] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* list = nullptr;
        const int code = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &list);
        const int error = errno;
        {
            std::lock_guard lock(resolution->Lock);
            resolution->Code = code;
            resolution->Error = error;
            resolution->List = list;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(resolution->Done, &one, sizeof one);
    }).detach();
    if (const int waited = WaitFor(resolution->Done, POLLIN, cancelFd, deadline); waited != 0) {
        if (waited == ETIMEDOUT) {
            return {-1, EAI_AGAIN, ::gai_strerror(EAI_AGAIN)};
        }
        return {-1, waited, {}};
    }
    std::lock_guard lock(resolution->Lock);
    if (resolution->Code == EAI_SYSTEM) {
        return {-1, resolution->Error, {}};
    }
    if (resolution->Code != 0) {
        return {-1, resolution->Code, ::gai_strerror(resolution->Code)};
    }
    result = resolution;
    return {};
}

void TuneSocket(int fd) {
    // Best effort: a kernel without one of these still connects.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &KeepIdleSeconds, sizeof KeepIdleSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &KeepIntervalSeconds, sizeof KeepIntervalSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &KeepCount, sizeof KeepCount);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &UserTimeoutMs, sizeof UserTimeoutMs);
}

TTcpConnection ConnectTo(const addrinfo& address, int cancelFd, Clock::time_point deadline) {
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.ai_protocol);
    if (fd < 0) {
        return {-1, errno, {}};
    }
    TuneSocket(fd);
    int error = 0;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            error = WaitFor(fd, POLLOUT, cancelFd, deadline);
            socklen_t length = sizeof error;
            if (error == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                error = errno;
            }
        }
    }
    if (error != 0) {
        ::close(fd);
        return {-1, error, {}};
    }
    return {fd, 0, {}};
}

} // namespace

std::string BareHost(const std::string& host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

TTcpConnection TcpConnect(const std::string& host, std::uint16_t port, std::int32_t limitMs,
                          int cancelFd) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    std::shared_ptr<TResolution> resolution;
    if (TTcpConnection failed = Resolve(host, port, cancelFd, deadline, resolution);
        failed.Error != 0) {
        return failed;
    }
    // The first address that takes the connection; else why the last one did not.
    TTcpConnection outcome{-1, EHOSTUNREACH, {}};
    for (const addrinfo* address = resolution->List; address != nullptr;
         address = address->ai_next) {
        outcome = ConnectTo(*address, cancelFd, deadline);
        if (outcome.Fd >= 0 || outcome.Error == ECANCELED || outcome.Error == ETIMEDOUT) {
            break;
        }
    }
    return outcome;
}

} // namespace korvinta
