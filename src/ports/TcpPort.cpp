/*
 * Runs a TCP link for the port core. OpenPort starts a thread in ConnectionLoop, which connects
 * through Attempt (TcpConnect, then StartSession) and publishes the socket in fd_ under
 * stateLock_; meanwhile OpenPort waits on stateChanged_ for the first outcome. Commands take the
 * socket through Socket(), and a failed recv or send calls ConnectionLost, which closes fd_ and
 * sets lost_ so the loop reconnects after growing pauses. Closing runs WakeConnectionThread
 * (stopping_ plus a write to the eventfd TcpConnect watches), joins the thread, closes the
 * eventfd, then the socket. A subclass layers a protocol through StartSession, TakeInput and
 * WireBytes.
 */
#include "ports/TcpPort.h"

#include "platform/Exception.h"
#include "ports/Deadline.h"
#include "ports/SocketSend.h"
#include "ports/TcpConnect.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace korvinta {
namespace {

using Clock = std::chrono::steady_clock;

// These are the pauses before retries after a lost connection: the first retry waits 1 s, and each
// failed retry doubles the pause up to the cap, giving 1, 2, 4, 8, 16, then 30 s.
constexpr std::chrono::milliseconds FirstRetryPause{1000};
constexpr std::chrono::milliseconds LongestRetryPause{30000};
// What OpenPort waits beyond the attempt's own limit, for the thread to hand over its outcome.
constexpr std::chrono::milliseconds HandOverMargin{1000};

// Waits until fd is ready for events or the deadline passes; false when it passed. A failed
// connection counts as ready: the next call on it tells why.
bool WaitReady(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, PollMsLeft(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Any poll error other than EINTR also returns true. The caller's next recv then reports
        // the reason, instead of this call passing the error off as a timeout.
        return ready != 0;
    }
}

} // namespace

TTCPPortDriver::TTCPPortDriver(TComponent* owner) : TCommPortDriver(owner) {}

TTCPPortDriver::~TTCPPortDriver() {
    // Released without BeforeDestruction the base cannot close us any more.
    StopConnectionThread();
    // The thread is joined before the socket is closed, so it cannot publish a new fd_ after the
    // close.
    CloseSocket();
}

void TTCPPortDriver::BeforeDestruction() {
    TCommPortDriver::BeforeDestruction();
    StopConnectionThread();
}

std::string TTCPPortDriver::Host() const {
    std::lock_guard lock(settingsLock_);
    return host_;
}

void TTCPPortDriver::SetHost(const std::string& host) {
    // Every setter takes the IO lock before EnsureInactive, so no command or open runs while a
    // setting changes. settingsLock_ is taken last and only around the string or pointer, which
    // the connection thread also reads.
    std::lock_guard io(IOLock());
    EnsureInactive();
    std::lock_guard lock(settingsLock_);
    host_ = host;
}

void TTCPPortDriver::SetTCPPort(std::uint16_t port) {
    std::lock_guard io(IOLock());
    EnsureInactive();
    if (port == 0) {
        throw Exception("Invalid TCP port!");
    }
    // The number settings are atomics, so the connection thread reads them without settingsLock_.
    tcpPort_.store(port);
}

std::string TTCPPortDriver::Address() const {
    const std::string host = BareHost(Host());
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(TCPPort());
}

void TTCPPortDriver::SetTimeout(std::int32_t value) {
    std::lock_guard io(IOLock());
    EnsureInactive();
    timeout_.store(value);
}

void TTCPPortDriver::SetWriteReadDelay(std::int32_t value) {
    std::lock_guard io(IOLock());
    EnsureInactive();
    writeReadDelay_.store(value);
}

std::shared_ptr<TConnectAbort> TTCPPortDriver::ConnectAbort() const {
    std::lock_guard lock(settingsLock_);
    return connectAbort_;
}

void TTCPPortDriver::SetConnectAbort(std::shared_ptr<TConnectAbort> abort) {
    std::lock_guard io(IOLock());
    EnsureInactive();
    std::lock_guard lock(settingsLock_);
    connectAbort_ = std::move(abort);
}

void TTCPPortDriver::SetConnectTimeout(std::int32_t value) {
    std::lock_guard io(IOLock());
    EnsureInactive();
    connectTimeout_.store(value);
}

bool TTCPPortDriver::SettingsValid() {
    return !BareHost(Host()).empty() && TCPPort() != 0;
}

bool TTCPPortDriver::OpenPort() {
    // A thread that is still there means the port is already open, so a second open does nothing.
    if (connectionThread_.joinable()) {
        return true;
    }
    if (!SettingsValid()) {
        RecordOSError(EINVAL);
        return false;
    }
    // The reply limits are derived once per open, from the Timeout in force at that moment.
    timeouts_ = SerialTimeoutsFor(Timeout());
    // The eventfd ends an attempt under way. WakeConnectionThread writes to it, and Attempt passes
    // it to TcpConnect and StartSession as their cancel descriptor.
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        RecordOSError(errno);
        return false;
    }
    {
        // The attempt state is reset under stateLock_, and the thread is started last while the
        // lock is still held. ConnectionLoop takes stateLock_ first, so it sees only these fresh
        // values and never those of a previous open.
        std::lock_guard lock(stateLock_);
        wakeFd_ = wake;
        stopping_ = false;
        lost_ = false;
        attempted_ = false;
        attemptError_ = 0;
        attemptMessage_.clear();
        connectionThread_ = std::thread([this] { ConnectionLoop(); });
    }
    // Whoever gave the abort may give up on this attempt; the registration ends before the
    // outcome is taken, so no late stop can touch the next attempt.
    std::optional<TConnectAbort::TRegistration> watch;
    if (const std::shared_ptr<TConnectAbort> abort = ConnectAbort()) {
        watch.emplace(abort->Watch([this] { WakeConnectionThread(); }));
    }
    std::unique_lock lock(stateLock_);
    // The attempt ends within its own limit; the margin only covers handing over its outcome.
    const bool ended =
        stateChanged_.wait_until(lock, After(Clock::now(), ConnectTimeout()) + HandOverMargin,
                                 [this] { return attempted_ || stopping_; });
    const bool made = fd_ >= 0 && !stopping_;
    // A stop wins over a result and gives ECANCELED. An attempt that ended gives its own error,
    // and a wait that ran out gives ETIMEDOUT. All of these are copied while stateLock_ is held.
    const int error = stopping_ ? ECANCELED : ended ? attemptError_ : ETIMEDOUT;
    std::string message = stopping_ ? std::string() : attemptMessage_;
    lock.unlock();
    watch.reset();
    if (made) {
        connected_.store(true);
        return true;
    }
    // Stopping the thread before closing also discards any connection it made after the wait ran
    // out.
    StopConnectionThread();
    CloseSocket();
    RecordOSError(error, std::move(message));
    return false;
}

bool TTCPPortDriver::ClosePort() {
    StopConnectionThread();
    CloseSocket();
    return true;
}

// The eventfd is written under stateLock_, so StopConnectionThread cannot close wakeFd_ between
// the check and the write. The notify wakes both OpenPort and a ConnectionLoop waiting on
// stateChanged_.
void TTCPPortDriver::WakeConnectionThread() {
    {
        std::lock_guard lock(stateLock_);
        stopping_ = true;
        if (wakeFd_ >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
        }
    }
    stateChanged_.notify_all();
}

// This also runs when no thread is left; the join is then skipped. stopping_ stays true until the
// next OpenPort resets it. The eventfd is closed only after the join, so the thread never holds a
// closed descriptor.
void TTCPPortDriver::StopConnectionThread() {
    WakeConnectionThread();
    if (connectionThread_.joinable()) {
        connectionThread_.join();
    }
    std::lock_guard lock(stateLock_);
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
}

void TTCPPortDriver::CloseSocket() {
    std::lock_guard lock(stateLock_);
    connected_.store(false);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

int TTCPPortDriver::Socket() const {
    std::lock_guard lock(stateLock_);
    return fd_;
}

void TTCPPortDriver::ConnectionLoop() {
    // The loop holds stateLock_ at all times except while an attempt runs and while a restoration
    // is reported.
    std::unique_lock lock(stateLock_);
    while (!stopping_) {
        if (fd_ >= 0) {
            // While connected, the thread sleeps until ConnectionLost clears fd_ or the port
            // stops.
            stateChanged_.wait(lock, [this] { return stopping_ || fd_ < 0; });
            continue;
        }
        // The first attempt starts at once; later ones first wait retryPause_. wait_for returns
        // true only when stopping_ was set, and that ends the loop.
        if (attempted_ && stateChanged_.wait_for(lock, retryPause_, [this] { return stopping_; })) {
            break;
        }
        // The lock is released during the attempt so that commands and WakeConnectionThread can
        // run. Holding it would keep a stop waiting for the whole connect.
        lock.unlock();
        TAttempt attempt = Attempt();
        lock.lock();
        // A port closed during the attempt must not get a socket, so one made anyway is closed
        // here.
        if (stopping_) {
            if (attempt.Fd >= 0) {
                ::close(attempt.Fd);
            }
            break;
        }
        const bool first = !attempted_;
        attempted_ = true;
        if (attempt.Fd >= 0) {
            fd_ = attempt.Fd;
            connected_.store(true);
            const bool restored = lost_;
            lost_ = false;
            attemptError_ = 0;
            attemptMessage_.clear();
            // This wakes OpenPort, which is waiting for attempted_.
            stateChanged_.notify_all();
            if (restored) {
                lock.unlock();
                // The restoration is reported without stateLock_ held, so the report can call back
                // into methods that take it.
                ReportConnectionRestored();
                lock.lock();
            }
            continue;
        }
        attemptError_ = attempt.Error;
        attemptMessage_ = attempt.Message;
        stateChanged_.notify_all();
        // A failed first attempt ends the thread. The opener then reads attemptError_ and closes
        // the port, so nothing retries until the next open.
        if (first) {
            break; // the opener reports it; the port stays closed
        }
        // After a loss the pause is 1000 ms. Each further failure doubles it to 2000, 4000, 8000
        // and 16000 ms, then it stays at 30000 ms.
        retryPause_ = std::min(retryPause_ * 2, LongestRetryPause);
    }
}

TTCPPortDriver::TAttempt TTCPPortDriver::Attempt() {
    int wake = -1;
    {
        std::lock_guard lock(stateLock_);
        // wakeFd_ stays open until StopConnectionThread has joined this thread, so this copy is
        // valid for the whole attempt.
        wake = wakeFd_;
    }
    TTcpConnection made = TcpConnect(Host(), TCPPort(), ConnectTimeout(), wake);
    if (made.Fd >= 0) {
        // A refused session closes the socket and reports StartSession's errno, with no message.
        if (const int refused = StartSession(made.Fd, wake); refused != 0) {
            ::close(made.Fd);
            return {-1, refused, {}};
        }
    }
    return {made.Fd, made.Error, std::move(made.Message)};
}

void TTCPPortDriver::ConnectionLost(int errorNumber) {
    {
        std::lock_guard lock(stateLock_);
        // Only the first caller for a connection closes and reports it. A reader and a writer that
        // fail on the same socket therefore report the loss once.
        if (fd_ < 0) {
            return;
        }
        ::close(fd_);
        fd_ = -1;
        connected_.store(false);
        lost_ = true;
        // The first retry comes 1 s after the loss.
        retryPause_ = FirstRetryPause;
    }
    stateChanged_.notify_all();
    // The loss is reported only after stateLock_ is released and the thread has been notified.
    ReportConnectionLost(errorNumber);
}

// The plain TCP port accepts each connection without a session step. TakeInput and WireBytes below
// pass bytes through unchanged.
int TTCPPortDriver::StartSession(int /*fd*/, int /*cancelFd*/) {
    return 0;
}

std::uint32_t TTCPPortDriver::TakeInput(std::uint8_t* /*bytes*/, std::uint32_t count) {
    return count;
}

BYTES TTCPPortDriver::WireBytes(const std::uint8_t* data, std::uint32_t count) {
    return BYTES(data, data + count);
}

bool TTCPPortDriver::DrainInput() {
    const int fd = Socket();
    if (fd < 0) {
        return false;
    }
    std::uint8_t scrap[512];
    // This reads until the socket would block. Each chunk still goes through TakeInput so a
    // layered protocol sees it, and the data is then thrown away. recv returning 0, meaning the
    // peer closed, counts as ECONNRESET.
    for (;;) {
        const ssize_t n = ::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT);
        if (n > 0) {
            TakeInput(scrap, static_cast<std::uint32_t>(n)); // the layer still answers the peer
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        ConnectionLost(n == 0 ? ECONNRESET : errno);
        return false;
    }
}

bool TTCPPortDriver::SendRaw(const BYTES& bytes) {
    const int fd = Socket();
    if (fd < 0) {
        return false;
    }
    // SendWithin returns an errno: 0 means all bytes were sent, and ETIMEDOUT leaves the
    // connection as it is. Any other value reports the connection lost.
    const int error = SendWithin(fd, bytes, After(Clock::now(), Timeout()));
    if (error != 0 && error != ETIMEDOUT) {
        ConnectionLost(error);
    }
    return error == 0; // a peer that takes too little in time has timed out, not gone
}

void TTCPPortDriver::ReadPacket(TIOPacket& packet) {
    packet.BytesReceived = 0;
    // At most the buffer's size is read, even when BytesToRead is larger.
    const std::uint32_t wanted = std::min<std::uint32_t>(
        packet.BytesToRead, static_cast<std::uint32_t>(packet.ReadBuffer.size()));
    std::uint32_t attempts = 0;
    int fd = Socket();
    while (fd >= 0 && packet.BytesReceived < wanted && attempts < packet.ReadAttempts) {
        const std::uint32_t missing = wanted - packet.BytesReceived;
        const Clock::time_point start = Clock::now();
        // Each attempt gets its own total limit for the bytes still missing, computed in 64 bits.
        // For example, multiplier 10, constant 100 and 8 missing bytes give 180 ms.
        const Clock::time_point total =
            After(start, std::int64_t{timeouts_.ReadTotalMultiplier} * missing +
                             timeouts_.ReadTotalConstant);
        Clock::time_point deadline = total;
        ++attempts;
        while (packet.BytesReceived < wanted) {
            std::uint8_t* at = packet.ReadBuffer.data() + packet.BytesReceived;
            const ssize_t n = ::recv(fd, at, wanted - packet.BytesReceived, MSG_DONTWAIT);
            if (n > 0) {
                // TakeInput may shrink a chunk to fewer data bytes, or even to 0. Only a chunk
                // that yields data extends the limit, to now plus ReadInterval but never past the
                // total.
                const std::uint32_t data = TakeInput(at, static_cast<std::uint32_t>(n));
                packet.BytesReceived += data;
                if (data > 0 && timeouts_.ReadInterval > 0) {
                    deadline = std::min(total, After(Clock::now(), timeouts_.ReadInterval));
                }
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // When no data is waiting, this waits for more until the current limit. A limit
                // that passes ends this attempt, and the outer loop starts another while
                // ReadAttempts allows.
                if (!WaitReady(fd, POLLIN, deadline)) {
                    break;
                }
                continue;
            }
            ConnectionLost(n == 0 ? ECONNRESET : errno);
            // recv returned 0 or a real error. The connection is reported lost and no further
            // attempt runs.
            fd = -1;
            break;
        }
    }
    // ReadAttempts is set to the number of attempts actually used.
    packet.ReadAttempts = attempts;
    if (fd < 0) {
        packet.ReadResult = iorPortError;
    } else if (packet.BytesReceived < packet.BytesToRead) {
        packet.ReadResult = iorTimeOut;
        if (ClearBuffersOnCommErrors()) {
            DrainInput();
        }
    } else {
        packet.ReadResult = iorOK;
    }
    if (packet.ReadResult != iorOK) {
        ReportCommError(false, packet.ReadResult);
    }
}

void TTCPPortDriver::WritePacket(TIOPacket& packet) {
    const std::uint32_t available = std::min<std::uint32_t>(
        packet.BytesToWrite, static_cast<std::uint32_t>(packet.WriteBuffer.size()));
    packet.BytesWritten = 0;
    // A reply that came too late must not pass for the answer to this request.
    if (!DrainInput()) {
        packet.WriteResult = iorPortError;
    } else if (!SendRaw(WireBytes(packet.WriteBuffer.data(), available))) {
        // After a failed send, a socket already cleared by ConnectionLost means a lost port. A
        // socket that is still there means the send timed out.
        packet.WriteResult = Socket() < 0 ? iorPortError : iorTimeOut;
    } else {
        packet.BytesWritten = available;
        // When the write buffer is shorter than BytesToWrite, what it holds is sent and the result
        // is still iorTimeOut.
        packet.WriteResult = available == packet.BytesToWrite ? iorOK : iorTimeOut;
    }
    if (packet.WriteResult != iorOK) {
        ReportCommError(true, packet.WriteResult);
    }
}

void TTCPPortDriver::WriteReadPause() {
    const std::int32_t delay = WriteReadDelay();
    if (delay > 0) {
        // The pause blocks the calling thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
}

void TTCPPortDriver::PurgeBuffers() {
    // Only pending input is discarded. Going through DrainInput also reports a connection it finds
    // closed.
    DrainInput();
}

} // namespace korvinta
