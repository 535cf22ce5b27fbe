#pragma once

#include "sim/ChildProcess.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvinta::test {

// korvinta-sim run by a test: started with its arguments, ready once it has named its terminal,
// driven through its command channel and stopped with SIGTERM. Every wait is bounded.
class SimProcess {
public:
    static constexpr std::chrono::milliseconds DefaultWait{10000};

    // The simulator built with the tests.
    static std::string Binary();

    // Starts the simulator and waits for its ready line; false when it did not come (the
    // simulator refused to start, or is too slow). Standard error goes to `stderrPath` if given.
    bool Start(const std::vector<std::string>& arguments, const std::string& stderrPath = {},
               std::chrono::milliseconds timeout = DefaultWait);

    const std::string& PtsPath() const { return ptsPath_; }
    const std::string& LinkPath() const { return linkPath_; }
    // With --listen: the address it listens on (IPv6 without brackets) and its port.
    const std::string& ListenHost() const { return listenHost_; }
    unsigned ListenPort() const { return listenPort_; }

    // Sends one command line and answers the simulator's reply line ("" when none came).
    std::string Command(const std::string& line, std::chrono::milliseconds timeout = DefaultWait);
    // Ends the command input, as a closed pipe does.
    void CloseCommands() { process_.CloseInput(); }
    // SIGTERM, then the exit status; nothing when it did not end in time.
    std::optional<int> Stop(std::chrono::milliseconds timeout = DefaultWait);
    std::optional<int> WaitExit(std::chrono::milliseconds timeout = DefaultWait) {
        return process_.Wait(timeout);
    }

    ChildProcess& Process() { return process_; }

private:
    ChildProcess process_;
    std::string ptsPath_;
    std::string linkPath_;
    std::string listenHost_;
    unsigned listenPort_ = 0;
};

} // namespace korvinta::test
