#pragma once

// A TCP server on a loopback address for the network port's tests: it listens on a port the
// kernel picks (or a given one, to come back on the same port), takes one connection at a time
// and hands it to the test's handler on a thread of its own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace korvinta {

class TLoopbackServer {
public:
    // Runs for each accepted connection (a blocking socket); the connection closes when it
    // returns. Stop shuts the connection down, so a handler blocked in recv returns.
    using THandler = std::function<void(int fd)>;

    explicit TLoopbackServer(THandler handler, const std::string& address = "127.0.0.1",
                             std::uint16_t port = 0);
    ~TLoopbackServer();
    TLoopbackServer(const TLoopbackServer&) = delete;
    TLoopbackServer& operator=(const TLoopbackServer&) = delete;

    std::uint16_t Port() const { return port_; }
    int Accepted() const { return accepted_.load(); }
    // Closes the listener and the connection being served, and waits for the thread.
    void Stop();

private:
    void Serve();

    THandler handler_;
    int listener_ = -1;
    int stopFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<int> accepted_{0};
    std::mutex connectionLock_;
    int connection_ = -1;   // under connectionLock_
    bool stopping_ = false; // under connectionLock_
    std::thread thread_;
};

// Reads exactly count bytes; false when the peer closed first.
bool ReceiveAll(int fd, std::uint8_t* buffer, std::size_t count);
bool SendAll(int fd, const std::uint8_t* data, std::size_t count);

// A loopback port on which nobody listens.
std::uint16_t RefusedPort();

} // namespace korvinta
