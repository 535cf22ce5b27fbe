#pragma once

#include "app/ProgramSettings.h"

#include <cstdint>

namespace korvinta {

class TModBusThread;

// What the dialogs ask of the main window.
class IMainWindowLink {
public:
    virtual ~IMainWindowLink() = default;
    virtual TProgramSettings& Settings() = 0;
    // The running polling thread, or nullptr while disconnected.
    virtual TModBusThread* PollingThread() = 0;
    virtual void ShowSoundState() = 0;
    virtual void PlayAlarm(std::uint8_t mode) = 0;
    // The Tag values of the labels SwitchingPeriod (minutes) and LimitingTemperature.
    virtual int SwitchingPeriodTag() const = 0;
    virtual int LimitingTemperatureTag() const = 0;
    // Posts a request to the running polling thread (TModBusThread::PostThreadMessage); false
    // while disconnected, when nothing is posted.
    virtual bool PostToPollingThread(std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam) = 0;
};

} // namespace korvinta
