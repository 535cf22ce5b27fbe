/*
 * Runs the simulator's single-threaded event loop over an optional pseudo-terminal line, the
 * clients of a listening socket, a command stream and a stop-signal descriptor. Each pass advances
 * the device's clock, writes replies that have come due and drops closed channels. It then polls
 * with a timeout set by the nearest reply byte, frame silence or idle wake. Bytes read pass
 * through each channel's frame splitter into Handle, which asks the device for a reply and queues
 * it with the time it may go out. SendDueReplies later writes that reply whole, or one character
 * time per byte. Command lines run through the interpreter and may set the switches that silence,
 * garble or stop the server.
 */
#include "sim/SimServer.h"

#include "sim/LineSpeed.h"
#include "sim/MbapFraming.h"
#include "sim/ReplyTiming.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvinta {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Without anything due the loop still wakes now and then, so the controller's clock never has
// a long stretch to catch up on.
constexpr milliseconds IdleWake{1000};

// Keeps writing after partial writes and retries when a signal interrupts.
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

// Each byte becomes a space and two upper-case hex digits, so {0x01, 0x03} gives ' 01 03', which
// follows a log label directly.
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

// mbap_ is set only when listening with Modbus TCP framing. characterTime_ stays zero without line
// timing, and the rest of the class tests that zero to choose between paced and whole replies.
// started_ anchors the simulated clock.
SimServer::SimServer(const SimOptions& options, SplitterMaker makeSplitter, SlaveDevice& device,
                     Endpoints endpoints)
    : options_(options), makeSplitter_(std::move(makeSplitter)), device_(device),
      endpoints_(endpoints), mbap_(options.listen && options.framing == SimOptions::sfTcp),
      characterTime_(options.lineTiming ? CharacterTime(options.baud)
                                        : std::chrono::microseconds{0}),
      interpreter_(device, switches_), started_(SimClock::now()) {
    if (endpoints_.line >= 0) {
        // The pseudo-terminal line is the only channel with client false, so Read never closes it
        // and the erase in Run never removes it.
        channels_.push_back({endpoints_.line, false, makeSplitter_(), {}});
    }
}

SimServer::~SimServer() {
    // Only client sockets are closed here; the line and other endpoint descriptors are left as
    // they are.
    for (Channel& channel : channels_) {
        if (channel.client) {
            ::close(channel.fd);
        }
    }
}

int SimServer::Run() {
    // Fixed slots at the front of the poll set; channel i sits at pfChannels + i.
    enum { pfStop, pfCommands, pfListener, pfChannels };
    std::vector<pollfd> fds;
    for (;;) {
        SimClock::time_point now = SimClock::now();
        device_.AdvanceTo(SimMilliseconds(now));
        for (Channel& channel : channels_) {
            SendDueReplies(channel, now);
        }
        // Channels closed during a pass are removed only here, before the poll set is rebuilt, so
        // poll results still map to channels by index.
        std::erase_if(channels_, [](const Channel& channel) { return channel.closed; });
        if (switches_.quit) {
            return 0;
        }
        // A closed descriptor is left out of the wait instead of being reported again and again.
        fds.assign(pfChannels, pollfd{});
        fds[pfStop] = {endpoints_.stop, POLLIN, 0};
        // A negative descriptor makes poll skip the slot once the command stream has ended.
        fds[pfCommands] = {commandsOpen_ ? endpoints_.commands : -1, POLLIN, 0};
        fds[pfListener] = {endpoints_.listener, POLLIN, 0};
        for (const Channel& channel : channels_) {
            fds.push_back({channel.fd, POLLIN, 0});
        }
        const int ready = ::poll(fds.data(), fds.size(), Timeout(now));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(std::string("poll failed: ") + std::strerror(errno));
            return 1;
        }
        // Read again after the wait so arrival times and silence checks use the moment of waking.
        now = SimClock::now();
        if ((fds[pfStop].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            // The signal name is logged only when a whole signalfd record was read; the loop stops
            // either way.
            if (::read(endpoints_.stop, &info, sizeof info) == sizeof info) {
                Log(std::string("stopped by ") + ::strsignal(static_cast<int>(info.ssi_signo)));
            }
            return 0;
        }
        // The channels polled are the first ones; clients accepted below join the next wait.
        for (std::size_t index = 0; index + pfChannels < fds.size(); ++index) {
            const short events = fds[index + pfChannels].revents;
            if (events != 0 && !Read(channels_[index], now, events)) {
                return 1;
            }
        }
        if ((fds[pfCommands].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            ReadCommands();
        }
        if ((fds[pfListener].revents & POLLIN) != 0) {
            AcceptClients();
        }
        // Checked after reading, so a channel that just got bytes has a fresh lastByte and is not
        // cut early.
        for (Channel& channel : channels_) {
            if (!channel.closed && channel.splitter->HasPartial() &&
                now - channel.lastByte >= FrameSplitter::SilenceLimit) {
                Handle(channel, channel.splitter->Silence());
            }
        }
    }
}

// Example: 2.5 seconds of real time at --speed 4 gives 10000 simulated milliseconds.
std::int64_t SimServer::SimMilliseconds(SimClock::time_point now) const {
    const std::chrono::duration<double, std::milli> elapsed = now - started_;
    return static_cast<std::int64_t>(elapsed.count() * options_.speed);
}

int SimServer::Timeout(SimClock::time_point now) const {
    SimClock::time_point wake = now + IdleWake;
    for (const Channel& channel : channels_) {
        if (!channel.replies.empty()) {
            // For a paced reply this is the next unsent byte, not the reply's start.
            wake = std::min(wake, NextByteDue(channel.replies.front()));
        }
        if (channel.splitter->HasPartial()) {
            wake = std::min(wake, channel.lastByte + FrameSplitter::SilenceLimit);
        }
    }
    // Rounded up, so the loop never wakes just before its time and spins.
    const auto wait = std::chrono::ceil<milliseconds>(wake - now);
    // A wake time already past gives 0, so poll returns at once.
    return static_cast<int>(std::max<milliseconds::rep>(0, wait.count()));
}

bool SimServer::Read(Channel& channel, SimClock::time_point now, short events) {
    // At most 512 bytes per read. Further bytes stay readable and are taken on the next pass.
    std::array<std::uint8_t, 512> buffer{};
    const ssize_t length = ::read(channel.fd, buffer.data(), buffer.size());
    if (length > 0) {
        channel.lastByte = now;
        Handle(channel,
               channel.splitter->Feed(buffer.data(), static_cast<std::size_t>(length), now));
        return true;
    }
    // Nothing to read on a hung-up or failed stream would wake the loop again at once.
    if (length < 0 && (errno == EAGAIN || errno == EINTR) &&
        (events & (POLLHUP | POLLERR | POLLNVAL)) == 0) {
        return true;
    }
    const std::string why = length == 0 ? "end of file" : std::strerror(errno);
    // For a client, end of file or an error closes only that channel and the loop carries on.
    if (channel.client) {
        Close(channel, why);
        return true;
    }
    // The simulator holds the slave side open itself, so this is not a master going away.
    Fail("the pseudo-terminal failed: " + why);
    return false;
}

void SimServer::AcceptClients() {
    // More clients than this are a runaway master, not a test.
    constexpr std::size_t MaxClients = 32;
    // Takes every connection waiting now; accepted sockets are non-blocking and close on exec.
    for (int fd = -1; (fd = ::accept4(endpoints_.listener, nullptr, nullptr,
                                      SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
        // The count includes the line channel and channels closed in this pass, as both are still
        // in channels_.
        if (channels_.size() >= MaxClients) {
            Log("client refused: too many clients");
            ::close(fd);
            continue;
        }
        // Replies are whole frames written at once; Nagle would only hold them back.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Log("client connected");
        channels_.push_back({fd, true, makeSplitter_(), {}});
    }
}

void SimServer::Close(Channel& channel, const std::string& why) {
    Log("client gone: " + why);
    ::close(channel.fd);
    // The entry stays until the next erase, so indices used by Run stay valid for the rest of the
    // pass.
    channel.closed = true;
    // Pending replies are dropped so nothing is written to the closed descriptor.
    channel.replies.clear();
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
        // Each input line gets exactly one answer line; an overlong line is not run.
        const std::string answer =
            line.overlong ? "error line too long" : interpreter_.Execute(line.text);
        WriteAll(endpoints_.answers, answer + "\n");
        // Stops at quit so later lines from the same read are not run. Run returns 0 at the top of
        // its next pass.
        if (switches_.quit) {
            return;
        }
    }
}

void SimServer::Handle(Channel& channel, const std::vector<ReceivedFrame>& frames) {
    for (const ReceivedFrame& frame : frames) {
        Log("request", frame.bytes);
        if (switches_.silent) {
            Log("silent: not answered");
            continue;
        }
        // A pseudo-terminal passes bytes at any speed; a real line would garble them.
        if (options_.strictBaud && !channel.client) {
            // Checked for each frame, so a master that changes the line speed between requests is
            // followed at once.
            const unsigned lineBaud = LineBaud(channel.fd);
            if (lineBaud != options_.baud) {
                Log("line set to " + std::to_string(lineBaud) + " baud: not answered");
                continue;
            }
        }
        SimBytes reply = Answer(channel, frame.bytes);
        if (reply.empty()) {
            Log("no reply");
            continue;
        }
        // Example with line timing at 9600 baud and no reply delay: an 8-byte request whose first
        // byte arrived at t gets its first reply byte due at t + 11980 microseconds.
        SimClock::time_point due =
            frame.start +
            (characterTime_.count() > 0
                 ? PacedReplyStart(frame.bytes.size(), options_.baud, options_.replyDelay)
                 : ReplyLatency(frame.bytes.size(), reply.size(), options_.baud,
                                options_.replyDelay));
        // A line sends one reply after the other.
        if (!channel.replies.empty()) {
            const PendingReply& last = channel.replies.back();
            // A new reply waits until the previous one has gone out byte by byte. Without pacing,
            // characterTime_ is 0, so only the order is kept.
            due = std::max(due, last.due + characterTime_ * static_cast<int>(last.bytes.size()));
        }
        channel.replies.push_back({due, std::move(reply)});
    }
}

SimBytes SimServer::Answer(const Channel& channel, const SimBytes& request) {
    if (!mbap_ || !channel.client) {
        // The pseudo-terminal line, and clients when framing is RTU, pass the request straight to
        // the device.
        SimBytes reply = device_.Answer(request);
        if (switches_.garble) {
            device_.Garble(reply);
        }
        return reply;
    }
    SimBytes reply =
        MbapFraming::TcpReply(request, device_.Answer(MbapFraming::RtuRequest(request)));
    if (switches_.garble) {
        MbapFraming::Garble(reply);
    }
    return reply;
}

SimClock::time_point SimServer::NextByteDue(const PendingReply& reply) const {
    // With no pacing this is the reply's due time itself.
    return reply.due + characterTime_ * static_cast<int>(reply.sent);
}

void SimServer::SendDueReplies(Channel& channel, SimClock::time_point now) {
    while (!channel.closed && !channel.replies.empty() &&
           NextByteDue(channel.replies.front()) <= now) {
        PendingReply& reply = channel.replies.front();
        // Paced: every byte whose time has come; else the whole reply at once.
        std::size_t due = reply.bytes.size();
        if (characterTime_.count() > 0) {
            // Example at 1042 microseconds per character: 3000 microseconds after due allows 1 + 2
            // = 3 bytes in total.
            due = std::min<std::size_t>(
                due, 1 + static_cast<std::size_t>((now - reply.due) / characterTime_));
        }
        if (reply.sent == 0) {
            Log("reply", reply.bytes);
        }
        const std::size_t length = due - reply.sent;
        const ssize_t written = ::write(channel.fd, reply.bytes.data() + reply.sent, length);
        // A write error on a client closes it. EAGAIN, or any error on the line, falls through to
        // the short-write case below.
        if (written < 0 && channel.client && errno != EAGAIN) {
            Close(channel, std::strerror(errno));
            return;
        }
        // A short or failed write drops the rest of the reply instead of retrying, so later
        // replies keep their timing.
        if (written != static_cast<ssize_t>(length)) {
            Log("reply not sent whole: nobody reads the line");
            channel.replies.pop_front();
            continue;
        }
        reply.sent = due;
        if (reply.sent == reply.bytes.size()) {
            channel.replies.pop_front();
        }
    }
}

void SimServer::Log(const char* what, const SimBytes& bytes) const {
    if (options_.verbose) {
        WriteAll(endpoints_.log, what + Hex(bytes) + "\n");
    }
}

// Written whether or not --verbose is on, unlike Log.
void SimServer::Fail(const std::string& text) const {
    WriteAll(endpoints_.log, "korvinta-sim: " + text + "\n");
}

void SimServer::Log(const std::string& text) const {
    if (options_.verbose) {
        WriteAll(endpoints_.log, text + "\n");
    }
}

} // namespace korvinta
