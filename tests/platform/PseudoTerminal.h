#pragma once

#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace korvinta {

// A real pseudo-terminal pair; its /dev/pts node disappears when both ends are closed.
class PseudoTerminal {
public:
    PseudoTerminal() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        char name[64];
        if (ttyname_r(slave_, name, sizeof name) != 0) {
            Close();
            throw std::runtime_error("ttyname_r failed");
        }
        path_ = name;
    }
    ~PseudoTerminal() { Close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The slave's path, e.g. /dev/pts/3.
    const std::filesystem::path& Path() const { return path_; }

    void Close() {
        for (int* fd : {&slave_, &master_}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::filesystem::path path_;
};

} // namespace korvinta
