#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace korvinta::test {

// A program started by a test with its standard input and output on pipes. Every wait is
// bounded; a child still running at destruction is killed and reaped.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the program's path. Standard error goes to `stderrPath` when given, else it is
    // shared with the test. False when the program could not be started.
    bool Spawn(const std::vector<std::string>& argv, const std::string& stderrPath = {});

    // The next line of its output without the newline, or nothing when none came in time.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Everything it writes until it closes its output or the time is up.
    std::string ReadAll(std::chrono::milliseconds timeout);
    bool WriteLine(const std::string& line);
    void CloseInput();

    bool Signal(int signal) const;
    // Its exit status (128 + the signal when a signal ended it), or nothing when it is still
    // running after `timeout`.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

private:
    bool FillBuffer(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffered_;
};

} // namespace korvinta::test
