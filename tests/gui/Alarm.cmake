# Tests of the alarm's player, strip and sound.

add_library(korvinta_test_wave STATIC WaveAnalysis.cpp)
target_include_directories(korvinta_test_wave PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(korvinta_test_wave PRIVATE ${KORVINTA_WARNINGS})

korvinta_test(gui_alarm_tests
    SOURCES AlarmBannerTest.cpp AlarmFileTest.cpp AlarmModuleTest.cpp AlarmPlayerSourceTest.cpp
        AlarmWavTest.cpp
    DEPENDS korvinta_gui korvinta_alarm_player korvinta_test_gui_main korvinta_test_wave Qt6::Test)
target_compile_definitions(gui_alarm_tests PRIVATE
    KORVINTA_ALARM_WAV="${PROJECT_BINARY_DIR}/src/gui/alarm.wav")
add_dependencies(gui_alarm_tests korvinta_alarm_wav)

# The sound really heard: a private PulseAudio server with a null sink, recorded with parec.
# Not built under the sanitizers: it adds nothing there but the audio libraries' own reports.
if(NOT KORVINTA_SANITIZE)
    korvinta_test(gui_alarm_sound_tests
        SOURCES AlarmSoundTest.cpp PulseServer.cpp
        DEPENDS korvinta_gui korvinta_test_gui_main korvinta_test_wave Qt6::Test
        LABELS sound)

    # A running alarm heard again once a sound server that never answered is replaced.
    korvinta_test(gui_alarm_recovery_tests
        SOURCES AlarmRecoveryTest.cpp PulseServer.cpp WedgedSoundServer.cpp
        DEPENDS korvinta_gui korvinta_test_gui_main korvinta_test_wave Qt6::Test
        LABELS sound)

    # Acknowledgement heard through the window against korvinta-sim.
    korvinta_test(gui_alarm_acknowledgement_tests
        SOURCES AlarmAcknowledgementSoundTest.cpp PulseServer.cpp
        DEPENDS korvinta_gui korvinta_test_gui_main korvinta_test_wave korvinta_test_sim Qt6::Test
        LABELS sound)
endif()

# The window and the program with a sound server that never answers, against korvinta-sim.
korvinta_test(gui_sound_wedge_tests
    SOURCES SoundWedgeSimTest.cpp WedgedSoundServer.cpp
    DEPENDS korvinta_gui korvinta_test_gui_main korvinta_test_sim Qt6::Test
    LABELS e2e)
target_compile_definitions(gui_sound_wedge_tests PRIVATE
    KORVINTA_PROGRAM="$<TARGET_FILE:korvinta>")
add_dependencies(gui_sound_wedge_tests korvinta)
