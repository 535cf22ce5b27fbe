#pragma once

#include "sim/CommandInterpreter.h"
#include "sim/FrameSplitter.h"
#include "sim/LineReader.h"
#include "sim/SimOptions.h"
#include "sim/SlaveDevice.h"

#include <deque>
#include <functional>
#include <memory>

namespace korvinta {

// The simulator's single loop: waits with poll() for line bytes, TCP clients, command lines and
// the stop signal, answers requests on time and lets the controller's clock run at the chosen
// speed. Each byte stream (the pseudo-terminal, or each TCP client) has its own frame splitter
// and its own queue of replies, so clients never see each other's replies.
class SimServer {
public:
    struct Endpoints {
        int line;     // master side of the pseudo-terminal, non-blocking; -1 with --listen
        int listener; // listening socket of --listen, non-blocking; -1 on the pseudo-terminal
        int commands; // command input; its end only stops the reading of commands
        int answers;  // command answers
        int log;      // --verbose output and failures
        int stop;     // signalfd of the stop signals
    };
    using SplitterMaker = std::function<std::unique_ptr<FrameSplitter>()>;

    SimServer(const SimOptions& options, SplitterMaker makeSplitter, SlaveDevice& device,
              Endpoints endpoints);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Serves until a stop signal or quit; answers the exit status.
    int Run();

private:
    struct PendingReply {
        SimClock::time_point due; // of the first byte
        SimBytes bytes;
        std::size_t sent = 0; // bytes written so far, when paced
    };
    // One byte stream the controller is reached through.
    struct Channel {
        int fd;
        bool client; // a TCP client, closed when it goes; else the pseudo-terminal
        std::unique_ptr<FrameSplitter> splitter;
        std::deque<PendingReply> replies;
        SimClock::time_point lastByte{};
        bool closed = false;
    };

    std::int64_t SimMilliseconds(SimClock::time_point now) const;
    int Timeout(SimClock::time_point now) const;
    bool Read(Channel& channel, SimClock::time_point now, short events);
    void AcceptClients();
    void Close(Channel& channel, const std::string& why);
    void ReadCommands();
    void Handle(Channel& channel, const std::vector<ReceivedFrame>& frames);
    SimBytes Answer(const Channel& channel, const SimBytes& request);
    void SendDueReplies(Channel& channel, SimClock::time_point now);
    SimClock::time_point NextByteDue(const PendingReply& reply) const;
    void Log(const char* what, const SimBytes& bytes) const;
    void Log(const std::string& text) const;
    void Fail(const std::string& text) const;

    const SimOptions& options_;
    SplitterMaker makeSplitter_;
    SlaveDevice& device_;
    Endpoints endpoints_;
    bool mbap_;                               // clients speak Modbus TCP
    std::chrono::microseconds characterTime_; // of --line-timing; 0 sends replies whole
    LineSwitches switches_;
    CommandInterpreter interpreter_;
    LineReader lines_;
    std::vector<Channel> channels_;
    SimClock::time_point started_;
    bool commandsOpen_ = true;
};

} // namespace korvinta
