#pragma once

#include "sim/CommandInterpreter.h"
#include "sim/FrameSplitter.h"
#include "sim/LineReader.h"
#include "sim/SimOptions.h"
#include "sim/SlaveDevice.h"

#include <deque>

namespace korvinta {

// The simulator's single loop: waits with poll() for line bytes, command lines and the stop
// signal, answers requests on time and lets the controller's clock run at the chosen speed.
class SimServer {
public:
    struct Endpoints {
        int line;     // master side of the pseudo-terminal, non-blocking
        int commands; // command input; its end only stops the reading of commands
        int answers;  // command answers
        int log;      // --verbose output and failures
        int stop;     // signalfd of the stop signals
    };

    SimServer(const SimOptions& options, FrameSplitter& splitter, SlaveDevice& device,
              Endpoints endpoints);

    // Serves until a stop signal or quit; answers the exit status.
    int Run();

private:
    struct PendingReply {
        SimClock::time_point due;
        SimBytes bytes;
    };

    std::int64_t SimMilliseconds(SimClock::time_point now) const;
    int Timeout(SimClock::time_point now) const;
    bool ReadLine(SimClock::time_point now, short events);
    void ReadCommands();
    void Handle(const std::vector<ReceivedFrame>& frames);
    void SendDueReplies(SimClock::time_point now);
    void Log(const char* what, const SimBytes& bytes) const;
    void Log(const std::string& text) const;
    void Fail(const std::string& text) const;

    const SimOptions& options_;
    FrameSplitter& splitter_;
    SlaveDevice& device_;
    Endpoints endpoints_;
    LineSwitches switches_;
    CommandInterpreter interpreter_;
    LineReader lines_;
    std::deque<PendingReply> replies_;
    SimClock::time_point started_;
    SimClock::time_point lastByte_;
    bool commandsOpen_ = true;
};

} // namespace korvinta
