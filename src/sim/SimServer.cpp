#include "sim/SimServer.h"

#include "sim/LineSpeed.h"
#include "sim/ReplyTiming.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace korvinta {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Without anything due the loop still wakes now and then, so the controller's clock never has
// a long stretch to catch up on.
constexpr milliseconds IdleWake{1000};

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return; // the reader has gone; nothing to tell it
        }
        done += static_cast<std::size_t>(written);
    }
}

std::string Hex(const SimBytes& bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text.push_back(' ');
        text.push_back(Digits[byte >> 4]);
        text.push_back(Digits[byte & 0x0F]);
    }
    return text;
}

} // namespace

SimServer::SimServer(const SimOptions& options, FrameSplitter& splitter, SlaveDevice& device,
                     Endpoints endpoints)
    : options_(options), splitter_(splitter), device_(device), endpoints_(endpoints),
      interpreter_(device, switches_), started_(SimClock::now()) {}

int SimServer::Run() {
    enum { pfStop, pfLine, pfCommands, pfCount };
    std::array<pollfd, pfCount> fds{};
    fds[pfStop] = {endpoints_.stop, POLLIN, 0};
    fds[pfLine] = {endpoints_.line, POLLIN, 0};
    for (;;) {
        SimClock::time_point now = SimClock::now();
        device_.AdvanceTo(SimMilliseconds(now));
        SendDueReplies(now);
        if (switches_.quit) {
            return 0;
        }
        // A closed descriptor is left out of the wait instead of being reported again and again.
        fds[pfCommands] = {commandsOpen_ ? endpoints_.commands : -1, POLLIN, 0};
        const int ready = ::poll(fds.data(), fds.size(), Timeout(now));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(std::string("poll failed: ") + std::strerror(errno));
            return 1;
        }
        now = SimClock::now();
        if ((fds[pfStop].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            if (::read(endpoints_.stop, &info, sizeof info) == sizeof info) {
                Log(std::string("stopped by ") + ::strsignal(static_cast<int>(info.ssi_signo)));
            }
            return 0;
        }
        if (fds[pfLine].revents != 0 && !ReadLine(now, fds[pfLine].revents)) {
            return 1;
        }
        if ((fds[pfCommands].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            ReadCommands();
        }
        if (splitter_.HasPartial() && now - lastByte_ >= FrameSplitter::SilenceLimit) {
            Handle(splitter_.Silence());
        }
    }
}

std::int64_t SimServer::SimMilliseconds(SimClock::time_point now) const {
    const std::chrono::duration<double, std::milli> elapsed = now - started_;
    return static_cast<std::int64_t>(elapsed.count() * options_.speed);
}

int SimServer::Timeout(SimClock::time_point now) const {
    SimClock::time_point wake = now + IdleWake;
    if (!replies_.empty()) {
        wake = std::min(wake, replies_.front().due);
    }
    if (splitter_.HasPartial()) {
        wake = std::min(wake, lastByte_ + FrameSplitter::SilenceLimit);
    }
    // Rounded up, so the loop never wakes just before its time and spins.
    const auto wait = std::chrono::ceil<milliseconds>(wake - now);
    return static_cast<int>(std::max<milliseconds::rep>(0, wait.count()));
}

bool SimServer::ReadLine(SimClock::time_point now, short events) {
    std::array<std::uint8_t, 512> buffer{};
    const ssize_t length = ::read(endpoints_.line, buffer.data(), buffer.size());
    if (length > 0) {
        lastByte_ = now;
        Handle(splitter_.Feed(buffer.data(), static_cast<std::size_t>(length), now));
        return true;
    }
    // Nothing to read on a hung-up or failed terminal would wake the loop again at once.
    if (length < 0 && (errno == EAGAIN || errno == EINTR) &&
        (events & (POLLHUP | POLLERR | POLLNVAL)) == 0) {
        return true;
    }
    // The simulator holds the slave side open itself, so this is not a master going away.
    Fail(std::string("the pseudo-terminal failed: ") +
         (length == 0 ? "end of file" : std::strerror(errno)));
    return false;
}

void SimServer::ReadCommands() {
    std::array<char, 4096> buffer{};
    const ssize_t length = ::read(endpoints_.commands, buffer.data(), buffer.size());
    if (length < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (length <= 0) {
        commandsOpen_ = false; // keep serving the line until a signal
        return;
    }
    for (const LineReader::Line& line :
         lines_.Feed(buffer.data(), static_cast<std::size_t>(length))) {
        const std::string answer =
            line.overlong ? "error line too long" : interpreter_.Execute(line.text);
        WriteAll(endpoints_.answers, answer + "\n");
        if (switches_.quit) {
            return;
        }
    }
}

void SimServer::Handle(const std::vector<ReceivedFrame>& frames) {
    for (const ReceivedFrame& frame : frames) {
        Log("request", frame.bytes);
        if (switches_.silent) {
            Log("silent: not answered");
            continue;
        }
        // A pseudo-terminal passes bytes at any speed; a real line would garble them.
        if (options_.strictBaud) {
            const unsigned lineBaud = LineBaud(endpoints_.line);
            if (lineBaud != options_.baud) {
                Log("line set to " + std::to_string(lineBaud) + " baud: not answered");
                continue;
            }
        }
        SimBytes reply = device_.Answer(frame.bytes);
        if (reply.empty()) {
            Log("no reply");
            continue;
        }
        if (switches_.garble) {
            device_.Garble(reply);
        }
        SimClock::time_point due = frame.start + ReplyLatency(frame.bytes.size(), reply.size(),
                                                              options_.baud, options_.replyDelay);
        // A line sends one reply after the other.
        if (!replies_.empty()) {
            due = std::max(due, replies_.back().due);
        }
        replies_.push_back({due, std::move(reply)});
    }
}

void SimServer::SendDueReplies(SimClock::time_point now) {
    while (!replies_.empty() && replies_.front().due <= now) {
        const SimBytes& reply = replies_.front().bytes;
        Log("reply", reply);
        const ssize_t written = ::write(endpoints_.line, reply.data(), reply.size());
        if (written != static_cast<ssize_t>(reply.size())) {
            Log("reply not sent whole: nobody reads the line");
        }
        replies_.pop_front();
    }
}

void SimServer::Log(const char* what, const SimBytes& bytes) const {
    if (options_.verbose) {
        WriteAll(endpoints_.log, what + Hex(bytes) + "\n");
    }
}

void SimServer::Fail(const std::string& text) const {
    WriteAll(endpoints_.log, "korvinta-sim: " + text + "\n");
}

void SimServer::Log(const std::string& text) const {
    if (options_.verbose) {
        WriteAll(endpoints_.log, text + "\n");
    }
}

} // namespace korvinta
