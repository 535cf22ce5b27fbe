#pragma once

// The one sound channel of the alarm: what the alarm logic needs from an audio device.

#include <string>

namespace korvinta {

class IAlarmSound {
public:
    virtual ~IAlarmSound() = default;
    // Plays the file in an endless loop from its beginning, replacing whatever plays. Never
    // waits for the sound and never reports a missing file.
    virtual void PlayLooping(const std::string& file) = 0;
    // Stops whatever plays; nothing happens when nothing plays.
    virtual void Stop() = 0;
};

} // namespace korvinta
