#pragma once

#include "app/ConnectionSession.h"
#include "cli/PollDispatch.h"
#include "cli/PollOptions.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>

namespace korvinta {

class PollMetrics;

// One run of korvinta-poll on the main thread: connects a polling thread, prints every event
// as a JSON line (and, with --mqtt, dispatches it), and disconnects after the cycles asked for or
// when told to stop.
class PollSession {
public:
    // Every event also goes to the metrics, when given; they outlive the session. Raises
    // std::runtime_error when the dispatch asked for cannot start (PollDispatch).
    PollSession(PollOptions options, std::ostream& out, PollMetrics* metrics = nullptr);
    ~PollSession();
    PollSession(const PollSession&) = delete;
    PollSession& operator=(const PollSession&) = delete;

    // Opens the port and starts polling, then posts the writes; prints the connection or why it
    // failed. False when the port could not be opened; a network link connects meanwhile Run
    // serves, and ConnectFailed() tells afterwards whether it failed.
    bool Connect();
    // Serves the polling thread until the cycles are done, the output is lost or stop is set.
    void Run(const std::atomic<bool>& stop);
    // Stops polling (a hand-over still pending is dropped) and prints the disconnection; the
    // dispatch then hands over what is left, for a few seconds at most, and says goodbye.
    void Disconnect();

    // Whether a line could not be written.
    bool OutputLost() const { return outputLost_; }
    // Whether the connection could not be made.
    bool ConnectFailed() const { return connectFailed_; }

private:
    void Show(const TSessionEvent& event);
    void Print(const nlohmann::ordered_json& event);
    void PostWrites();
    // Ends the run; called inside the hand-over, so only flags are set here.
    void Finish();

    const PollOptions options_;
    std::ostream& out_;
    PollMetrics* const metrics_;
    TConnectionSession session_;
    std::unique_ptr<PollDispatch> dispatch_;
    std::uint64_t cycles_ = 0;
    bool finished_ = false;
    bool outputLost_ = false;
    bool connectFailed_ = false;
};

} // namespace korvinta
