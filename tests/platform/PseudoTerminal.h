#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvinta {

// A real pseudo-terminal pair whose master side the test plays as the device (or as the other
// end of a virtual port). The test keeps a slave descriptor open too, so the line stays set up
// between opens of the port; the /dev/pts node disappears when both ends are closed.
class PseudoTerminal {
public:
    PseudoTerminal() {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        char name[128];
        if (::ttyname_r(slave_, name, sizeof name) != 0) {
            Close();
            throw std::runtime_error("ttyname_r failed");
        }
        path_ = name;
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal() { Close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The slave's path, e.g. /dev/pts/3: the serial line a port opens.
    const std::string& Path() const { return path_; }
    int Master() const { return master_; }
    int Slave() const { return slave_; }

    void Send(const std::vector<std::uint8_t>& bytes) const {
        if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("pty write failed");
        }
    }

    // What the port sent: up to count bytes, waiting at most limitMs for them.
    std::vector<std::uint8_t> Receive(std::size_t count, int limitMs = 5000) const {
        std::vector<std::uint8_t> bytes;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd entry{master_, POLLIN, 0};
            if (::poll(&entry, 1, 10) > 0) {
                std::uint8_t buffer[256];
                const ssize_t n =
                    ::read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
                if (n > 0) {
                    bytes.insert(bytes.end(), buffer, buffer + n);
                }
            }
        }
        return bytes;
    }

    // The device goes away, as an unplugged adapter does.
    void Vanish() { CloseEnd(master_); }

    // Both ends close, as when a simulator ends.
    void Close() {
        CloseEnd(slave_);
        CloseEnd(master_);
    }

private:
    static void CloseEnd(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

} // namespace korvinta
