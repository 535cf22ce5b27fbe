/*
 * Implements IMainWindowLink for dialog tests. Settings come from a public field the test fills,
 * and there is never a polling thread. Sound-state requests, alarms played and messages posted are
 * counted or recorded in public fields for the test to inspect afterwards.
 */
#pragma once

#include "app/ThreadMessage.h"
#include "gui/MainWindowLink.h"

#include <ostream>
#include <vector>

namespace korvinta::test {

// The main window as the dialogs see it: settings of the test's own, and a record of what the
// dialogs asked for.
class FakeMainWindowLink final : public IMainWindowLink {
public:
    TProgramSettings& Settings() override { return settings; }
    TModBusThread* PollingThread() override { return nullptr; }
    void ShowSoundState() override { ++soundStateShown; }
    void PlayAlarm(std::uint8_t mode) override { alarmsPlayed.push_back(mode); }
    int SwitchingPeriodTag() const override { return switchingPeriodTag; }
    int LimitingTemperatureTag() const override { return limitingTemperatureTag; }
    bool PostToPollingThread(std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) override {
        // With connected false a post fails and nothing is recorded, as when no polling connection
        // is open.
        if (!connected) {
            return false;
        }
        posted.push_back({message, wParam, lParam});
        return true;
    }

    TProgramSettings settings;
    bool connected = true;
    // Returned as they are by SwitchingPeriodTag and LimitingTemperatureTag; tests may change
    // them.
    int switchingPeriodTag = 60;
    int limitingTemperatureTag = 25;

    std::vector<TThreadMessage> posted;
    int soundStateShown = 0;
    std::vector<std::uint8_t> alarmsPlayed;
};

} // namespace korvinta::test

namespace korvinta {
// Lets GoogleTest print a message as {message, wParam, lParam} in failure output.
inline void PrintTo(const TThreadMessage& message, std::ostream* os) {
    *os << "{" << message.Message << ", " << message.WParam << ", " << message.LParam << "}";
}
} // namespace korvinta
