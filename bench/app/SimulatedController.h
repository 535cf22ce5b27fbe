/*
 * Runs korvinta-sim for a benchmark, with the serial port list reading a runtime folder of its own
 * where the simulator's link lies.
 */
#pragma once

#include "platform/SerialPortList.h"
#include "platform/TempFolder.h"
#include "sim/SimProcess.h"

#include <memory>
#include <string>

namespace korvinta {

// korvinta-sim with the given number of air conditioners, its link listed through a runtime
// folder of ours.
class SimulatedController {
public:
    explicit SimulatedController(int conditioners) {
        SetSerialPortList(std::make_shared<const TSystemSerialPortList>("/sys/class/tty", "/dev",
                                                                        folder_.Path()));
        started_ = sim_.Start(
            {"--link", Link(), "--speed", "0", "--conditioners", std::to_string(conditioners)});
    }
    ~SimulatedController() { SetSerialPortList(nullptr); }
    SimulatedController(const SimulatedController&) = delete;
    SimulatedController& operator=(const SimulatedController&) = delete;

    bool Started() const { return started_; }
    // The same path goes to the simulator as its --link argument and to the callers as the port
    // they open.
    std::string Link() const { return (folder_.Path() / "ttyV0").string(); }

private:
    // Declared before sim_, so the folder is destroyed only after the simulator object.
    TempFolder folder_;
    test::SimProcess sim_;
    bool started_ = false;
};

} // namespace korvinta
