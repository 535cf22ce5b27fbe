/*
 * Runs a helper program for tests with its standard input and output on two pipes, reads its
 * output against deadlines and reaps it. Spawn wires the pipe ends to the child. FillBuffer is the
 * one place that reads, appending to buffered_, which ReadLine and ReadAll drain, so text read
 * past one line waits there for the next call. Each wait turns its timeout into one deadline.
 * Running depends only on pid_, which goes back to -1 once the child is reaped or could not be
 * started.
 */
#include "sim/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace korvinta::test {

namespace {

using Clock = std::chrono::steady_clock;

// Rounds up, so 0.2 ms left gives 1 ms rather than a zero poll that returns at once; a passed
// deadline gives 0.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

ChildProcess::~ChildProcess() {
    // Closing input first lets a child that reads until end of input stop by itself before it is
    // killed.
    CloseInput();
    if (Running()) {
        Signal(SIGKILL);
        Wait(std::chrono::seconds(10));
    }
    if (output_ >= 0) {
        ::close(output_);
    }
}

bool ChildProcess::Spawn(const std::vector<std::string>& argv, const std::string& stderrPath) {
    // A child that has gone must not kill the test with SIGPIPE when it is written to.
    static std::once_flag ignorePipe;
    std::call_once(ignorePipe, [] { std::signal(SIGPIPE, SIG_IGN); });

    int toChild[2];
    int fromChild[2];
    // O_CLOEXEC keeps these descriptors out of the child, except the two ends duplicated onto its
    // standard streams, since dup2 clears the flag on the copy.
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        return false;
    }
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    if (!stderrPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // The child starts with the signal handling it would get from a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // The parent ignores SIGPIPE, and an ignored signal stays ignored across exec; resetting it
    // here gives the child the default action.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    // args[0] is used as the path as it stands, with no search of PATH.
    const int failed = ::posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent then drops the child's pipe ends. Otherwise it would still hold the write end of
    // the output pipe, and reads would never see end of file after the child exits.
    posix_spawnattr_destroy(&attributes);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (failed != 0) {
        pid_ = -1;
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return false;
    }
    input_ = toChild[1];
    output_ = fromChild[0];
    return true;
}

bool ChildProcess::FillBuffer(Clock::time_point deadline) {
    if (output_ < 0) {
        return false;
    }
    pollfd fd{output_, POLLIN, 0};
    // Zero is a timeout and negative a poll error; both end the read without touching the buffer.
    if (::poll(&fd, 1, RemainingMs(deadline)) <= 0) {
        return false;
    }
    char chunk[4096];
    const ssize_t length = ::read(output_, chunk, sizeof chunk);
    // Zero bytes means the child closed its output; the descriptor is closed and set to -1 so
    // later calls fail at once.
    if (length <= 0) {
        ::close(output_);
        output_ = -1;
        return false;
    }
    buffered_.append(chunk, static_cast<std::size_t>(length));
    return true;
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        // A line already buffered is returned without reading, and the rest stays for later calls.
        // A partial line left when time runs out also stays in buffered_, where ReadAll will
        // return it.
        const std::size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        if (!FillBuffer(deadline)) {
            return std::nullopt;
        }
    }
}

std::string ChildProcess::ReadAll(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    // Reads until end of output or the deadline, so a child that keeps its output open costs the
    // whole timeout.
    while (FillBuffer(deadline)) {
    }
    std::string all;
    all.swap(buffered_);
    return all;
}

bool ChildProcess::WriteLine(const std::string& line) {
    if (input_ < 0) {
        return false;
    }
    const std::string text = line + "\n";
    // A short write counts as failure. With SIGPIPE ignored, writing to a child that has gone
    // returns an error instead of ending the test.
    return ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ChildProcess::CloseInput() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

bool ChildProcess::Signal(int signal) const {
    // Checking Running keeps pid_ -1 out of kill, which with -1 would signal every process it is
    // allowed to.
    return Running() && ::kill(pid_, signal) == 0;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (!Running()) {
        return std::nullopt;
    }
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child runs, so the loop polls every 5 ms until the deadline.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        // EINTR is retried. Any other error forgets the child, as it can no longer be waited for.
        if (done == pid_ || (done < 0 && errno != EINTR)) {
            pid_ = -1;
            if (done < 0) {
                return std::nullopt;
            }
            // A child ended by SIGKILL, signal 9, reports 128 + 9 = 137.
            return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace korvinta::test
