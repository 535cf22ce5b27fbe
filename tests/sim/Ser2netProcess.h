#pragma once

#include "sim/ChildProcess.h"

#include <chrono>
#include <optional>
#include <string>

namespace korvinta::test {

// A real serial-to-Ethernet gateway for tests: ser2net in front of a terminal (the simulator's
// pseudo-terminal), on a loopback port picked free. Raw mode passes the bytes as they are;
// RFC 2217 mode is telnet that takes the line's settings from the client and sets them on the
// terminal. Killed and reaped at destruction.
class Ser2netProcess {
public:
    enum Mode { smRaw, smRfc2217 };

    static constexpr const char* Binary = "/usr/sbin/ser2net";

    // A loopback TCP port nothing listens on right now.
    static unsigned FreePort();

    // Starts ser2net for `device` on `port` (FreePort() when 0) and waits until it accepts
    // connections; false when it did not.
    bool Start(const std::string& device, Mode mode, unsigned port = 0,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    unsigned Port() const { return port_; }
    // SIGKILL, as a gateway that loses power; then reaped.
    void Kill();

private:
    ChildProcess process_;
    unsigned port_ = 0;
};

} // namespace korvinta::test
