/*
 * Drives TSoundSystemWatch through scripted steps on a fake clock: ticks at given milliseconds,
 * and answers to its questions with or without an output device. After each step it checks whether
 * the tick sent a question, the resulting state, and the change TakeChange reports. Each change is
 * reported at one step and then reads sscNone. The fault texts for each state are checked
 * separately.
 */
#include "app/SoundSystemWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvinta {
namespace {

using namespace std::chrono_literals;
using TTime = TSoundSystemWatch::TClock::time_point;

// One step of a script: at `at` ms a tick, or the answer to the question sent (with or without
// an output); then whether a question goes out, the state and the change seen.
struct TStep {
    // Only ticks use the time; for answers it just labels the step.
    int At;
    enum { Tick, Output, NoOutput } What;
    bool Asks;
    TSoundSystemState State;
    TSoundSystemChange Change;
};

struct TScript {
    std::string Name;
    std::vector<TStep> Steps;
};

TEST(SoundSystemWatch, Scripts) {
    using enum TSoundSystemState;
    const auto T = TStep::Tick;
    const auto O = TStep::Output;
    const auto N = TStep::NoOutput;
    // The scripts show several rules. No new question goes out while one is pending. An answer
    // 1999 ms after the question is in time, but 2000 ms without one is lost. A no-output answer
    // is lost at once. A change between two lost reasons is sscReason.
    const std::vector<TScript> scripts = {
        {"answers in time, one question at a time",
         {{0, T, true, ssAnswers, sscNone},
          {500, T, false, ssAnswers, sscNone},
          {600, O, false, ssAnswers, sscNone},
          {1000, T, true, ssAnswers, sscNone}}},
        {"just under the answer time is still in time",
         {{0, T, true, ssAnswers, sscNone},
          {1999, T, false, ssAnswers, sscNone},
          {2100, O, false, ssAnswers, sscNone}}},
        {"no answer for 2 s loses it once; a late answer brings it back",
         {{0, T, true, ssAnswers, sscNone},
          {2000, T, false, ssNoAnswer, sscLost},
          {2500, T, false, ssNoAnswer, sscNone},
          {30000, T, false, ssNoAnswer, sscNone},
          {30100, O, false, ssAnswers, sscBack},
          {30500, T, true, ssAnswers, sscNone}}},
        {"no output is lost at once and told once",
         {{0, T, true, ssAnswers, sscNone},
          {10, N, false, ssNoOutput, sscLost},
          {500, T, true, ssNoOutput, sscNone},
          {510, N, false, ssNoOutput, sscNone},
          {1000, T, true, ssNoOutput, sscNone},
          {1010, O, false, ssAnswers, sscBack}}},
        {"a held thread that gives up without output: still lost, another reason",
         {{0, T, true, ssAnswers, sscNone},
          {2000, T, false, ssNoAnswer, sscLost},
          {30000, N, false, ssNoOutput, sscReason},
          {30500, T, true, ssNoOutput, sscNone},
          {33000, T, false, ssNoAnswer, sscReason}}},
    };
    for (const TScript& script : scripts) {
        TSoundSystemWatch watch;
        // A default time point; only the offsets from it matter.
        const TTime start{};
        for (const TStep& step : script.Steps) {
            const std::string where = script.Name + " at " + std::to_string(step.At) + " ms";
            if (step.What == TStep::Tick) {
                EXPECT_EQ(watch.Tick(start + std::chrono::milliseconds(step.At)), step.Asks)
                    << where;
            } else {
                // An answer carries no time, only whether an output device was found.
                watch.Answered(step.What == TStep::Output);
            }
            EXPECT_EQ(watch.State(), step.State) << where;
            // Each change appears at one step only; the next step reads sscNone unless something
            // changed again.
            EXPECT_EQ(watch.TakeChange(), step.Change) << where;
        }
    }
}

TEST(SoundSystemWatch, FaultTexts) {
    // There is no fault text while the system answers, and a non-empty server name is added in
    // parentheses.
    EXPECT_EQ(SoundSystemFaultText(ssAnswers, "unix:/run/x"), "");
    EXPECT_EQ(SoundSystemFaultText(ssNoAnswer, ""), "звуковая система не отвечает дольше 2 с");
    EXPECT_EQ(SoundSystemFaultText(ssNoAnswer, "unix:/tmp/x.sock"),
              "звуковая система не отвечает дольше 2 с (сервер unix:/tmp/x.sock)");
    EXPECT_EQ(SoundSystemFaultText(ssNoOutput, ""),
              "у звуковой системы нет устройства вывода звука");
}

} // namespace
} // namespace korvinta
