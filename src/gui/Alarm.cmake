# The alarm of the window: player, alarm strip, and the alarm sound generated at build time,
# placed beside the program, built into it as the fallback, and installed.

find_package(Qt6 REQUIRED COMPONENTS Multimedia)
include(GNUInstallDirs)

target_sources(korvinta_gui PRIVATE
    AlarmBanner.cpp AlarmBanner.h
    AlarmFile.cpp AlarmFile.h
    AlarmPlayer.cpp AlarmPlayer.h
    AlarmSoundThread.cpp AlarmSoundThread.h)
target_link_libraries(korvinta_gui PUBLIC Qt6::Multimedia)

add_executable(korvinta_make_alarm_wav tools/MakeAlarmWav.cpp)
target_compile_options(korvinta_make_alarm_wav PRIVATE ${KORVINTA_WARNINGS})

set(KORVINTA_ALARM_WAV ${CMAKE_CURRENT_BINARY_DIR}/alarm.wav)
add_custom_command(OUTPUT ${KORVINTA_ALARM_WAV}
    COMMAND korvinta_make_alarm_wav ${KORVINTA_ALARM_WAV}
    DEPENDS korvinta_make_alarm_wav
    COMMENT "Generating alarm.wav"
    VERBATIM)
add_custom_target(korvinta_alarm_wav ALL DEPENDS ${KORVINTA_ALARM_WAV})

qt_add_resources(korvinta_gui korvinta_alarm_sound
    PREFIX /korvinta
    BASE ${CMAKE_CURRENT_BINARY_DIR}
    FILES ${KORVINTA_ALARM_WAV})

install(FILES ${KORVINTA_ALARM_WAV} DESTINATION ${CMAKE_INSTALL_DATADIR}/korvinta)
