#pragma once

// The alarm player as the window reaches it: a module of its own (korvinta-alarm.so). Qt's audio
// brings some twenty libraries (the sound server's client, the sound file codecs, Qt Network),
// which the window would otherwise load before its first frame; the sound thread loads the
// module once the window is up.

#include "app/AlarmSound.h"

#include <filesystem>

namespace korvinta {

class IAlarmPlayer : public IAlarmSound {
public:
    // Follows the desktop's default output (the sound is made anew there when it changed, and
    // goes on when it was playing); false when the sound system has no output.
    virtual bool FollowOutput() = 0;
};

// The module's entry: a new player for the program in programDir, to be used and deleted on
// the thread that made it.
using TMakeAlarmPlayer = IAlarmPlayer*(const std::filesystem::path& programDir);
inline constexpr char AlarmPlayerModule[] = "alarm";
inline constexpr char AlarmPlayerEntry[] = "korvinta_make_alarm_player";

} // namespace korvinta
