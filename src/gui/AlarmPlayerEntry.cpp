// The entry of the module korvinta-alarm.so.

#include "gui/AlarmPlayer.h"
#include "gui/AlarmPlayerModule.h"

extern "C" __attribute__((visibility("default"))) korvinta::IAlarmPlayer*
korvinta_make_alarm_player(const std::filesystem::path& programDir) {
    return new korvinta::AlarmPlayer(programDir);
}

// The entry has the type the window calls it by.
static_assert(std::is_same_v<decltype(korvinta_make_alarm_player), korvinta::TMakeAlarmPlayer>);
