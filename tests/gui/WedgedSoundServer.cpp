/*
 * Creates a nonblocking Unix listening socket at construction. Connections lets the test collect
 * waiting connections, which are never read. The destructor closes those connections and the
 * listener, then removes the socket file.
 */
#include "gui/WedgedSoundServer.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace korvinta::test {

TWedgedSoundServer::TWedgedSoundServer(std::filesystem::path socket)
    : socket_(socket.empty() ? folder_.Path() / "native" : std::move(socket)) {
    // Nonblocking, so when no connection waits, accept4 in Connections returns at once with an
    // error instead of hanging.
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket_.string();
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0) {
        // errno is that of whichever of the three calls failed first.
        failure_ = path + ": " + std::strerror(errno);
    }
}

TWedgedSoundServer::~TWedgedSoundServer() {
    for (const int connection : connections_) {
        ::close(connection);
    }
    if (listener_ >= 0) {
        ::close(listener_);
        ::unlink(socket_.c_str());
    }
}

std::string TWedgedSoundServer::Address() const {
    return "unix:" + socket_.string();
}

std::size_t TWedgedSoundServer::Connections() {
    for (int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); connection >= 0;
         connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) {
        connections_.push_back(connection);
    }
    return connections_.size();
}

} // namespace korvinta::test
