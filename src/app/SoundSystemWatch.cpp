/*
 * Tracks on the main thread whether the alarm sound thread still answers. Tick sends a question
 * when none is pending and times out a pending one after AnswerTime. Answered records the reply.
 * Every state move goes through Enter, which leaves one pending change for TakeChange to hand out.
 */
#include "app/SoundSystemWatch.h"

namespace korvinta {

bool TSoundSystemWatch::Tick(TClock::time_point now) {
    if (!waiting_) {
        waiting_ = true;
        asked_ = now;
        return true;
    }
    // Once a question has timed out, later Ticks keep entering ssNoAnswer, which Enter ignores. No
    // new question is sent until an answer arrives.
    if (now - asked_ >= AnswerTime) {
        Enter(ssNoAnswer);
    }
    return false;
}

void TSoundSystemWatch::Answered(bool hasOutput) {
    waiting_ = false;
    Enter(hasOutput ? ssAnswers : ssNoOutput);
}

TSoundSystemChange TSoundSystemWatch::TakeChange() {
    const TSoundSystemChange change = change_;
    change_ = sscNone;
    return change;
}

void TSoundSystemWatch::Enter(TSoundSystemState state) {
    if (state == state_) {
        return;
    }
    const bool wasLost = state_ != ssAnswers;
    state_ = state;
    // Example: ssAnswers to ssNoAnswer gives sscLost. A move to ssNoOutput before TakeChange keeps
    // sscLost, while the same move after TakeChange gives sscReason.
    if (state == ssAnswers) {
        change_ = sscBack;
    } else if (wasLost) {
        // A loss already told stays told; only its reason changes.
        change_ = change_ == sscLost ? sscLost : sscReason;
    } else {
        change_ = sscLost;
    }
}

std::string SoundSystemFaultText(TSoundSystemState state, const std::string& server) {
    const std::string where = server.empty() ? "" : " (сервер " + server + ")";
    switch (state) {
    case ssNoAnswer:
        return "звуковая система не отвечает дольше " +
               std::to_string(TSoundSystemWatch::AnswerTime.count() / 1000) + " с" + where;
    case ssNoOutput:
        return "у звуковой системы нет устройства вывода звука" + where;
    case ssAnswers:
        break;
    }
    return {};
}

} // namespace korvinta
