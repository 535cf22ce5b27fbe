#pragma once

#include "app/AlarmSound.h"

#include <string>
#include <vector>

namespace korvinta {

// Stands in for the audio device: what the alarm asked of it, in order ("play FILE", "stop"),
// in a list the test keeps, so it stays readable after the recorder's owner is gone.
class TSoundRecorder final : public IAlarmSound {
public:
    explicit TSoundRecorder(std::vector<std::string>& calls) : calls_(calls) {}
    void PlayLooping(const std::string& file) override { calls_.push_back("play " + file); }
    void Stop() override { calls_.push_back("stop"); }

private:
    std::vector<std::string>& calls_;
};

} // namespace korvinta
