# The alarm of the window: player, alarm strip, and the alarm sound generated at build time,
# placed beside the program, built into the player as the fallback, and installed. The player
# and Qt's audio are the module korvinta-alarm.so; the window reaches it through AlarmPlayerHost.

find_package(Qt6 REQUIRED COMPONENTS Multimedia)
include(GNUInstallDirs)

target_sources(korvinta_gui PRIVATE
    AlarmBanner.cpp AlarmBanner.h
    AlarmPlayerHost.cpp AlarmPlayerHost.h
    AlarmSoundThread.cpp AlarmSoundThread.h)

korvinta_module(alarm LIBRARY alarm_player ENTRY AlarmPlayerEntry.cpp
    SOURCES AlarmFile.cpp AlarmPlayer.cpp DEPENDS Qt6::Multimedia)

add_executable(korvinta_make_alarm_wav tools/MakeAlarmWav.cpp)
target_compile_options(korvinta_make_alarm_wav PRIVATE ${KORVINTA_WARNINGS})

set(KORVINTA_ALARM_WAV ${CMAKE_CURRENT_BINARY_DIR}/alarm.wav)
add_custom_command(OUTPUT ${KORVINTA_ALARM_WAV}
    COMMAND korvinta_make_alarm_wav ${KORVINTA_ALARM_WAV}
    DEPENDS korvinta_make_alarm_wav
    COMMENT "Generating alarm.wav"
    VERBATIM)
add_custom_target(korvinta_alarm_wav ALL DEPENDS ${KORVINTA_ALARM_WAV})

qt_add_resources(korvinta_alarm_player korvinta_alarm_sound
    PREFIX /korvinta
    BASE ${CMAKE_CURRENT_BINARY_DIR}
    FILES ${KORVINTA_ALARM_WAV})

install(FILES ${KORVINTA_ALARM_WAV} DESTINATION ${CMAKE_INSTALL_DATADIR}/korvinta)
