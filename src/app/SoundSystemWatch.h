#pragma once

// Whether the desktop's sound system can play the alarm. The alarm sound has a thread of its own;
// the window asks it regularly whether it is still there, and a question left unanswered for
// AnswerTime means the sound system holds that thread. Runs on the main thread only.

#include <chrono>
#include <cstdint>
#include <string>

namespace korvinta {

enum TSoundSystemState : std::uint8_t {
    ssAnswers,  // the sound thread answers and has an output to play on
    ssNoAnswer, // a question has waited longer than AnswerTime
    ssNoOutput  // the sound thread answers, but the sound system offers no output
};

// What one step did to the state: it stayed, the sound system was lost (told once), it came
// back, or it is still lost for another reason.
enum TSoundSystemChange : std::uint8_t { sscNone, sscLost, sscBack, sscReason };

class TSoundSystemWatch {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds AnswerTime{2000};

    // The regular look: true when a question is to be sent now (none waits for its answer).
    // A question that waited too long loses the sound system.
    bool Tick(TClock::time_point now);
    // The answer to the question sent last: whether an output is there.
    void Answered(bool hasOutput);

    TSoundSystemState State() const { return state_; }
    // A question has been sent and not answered yet.
    bool Waiting() const { return waiting_; }
    // What the last Tick or Answered did; read once, then sscNone.
    TSoundSystemChange TakeChange();

private:
    void Enter(TSoundSystemState state);

    TSoundSystemState state_ = ssAnswers;
    TSoundSystemChange change_ = sscNone;
    bool waiting_ = false;
    TClock::time_point asked_{};
};

// Why the alarm cannot be heard, for the operator; empty for ssAnswers. `server` names the sound
// server when the desktop chose one (PULSE_SERVER), else empty.
std::string SoundSystemFaultText(TSoundSystemState state, const std::string& server);

} // namespace korvinta
