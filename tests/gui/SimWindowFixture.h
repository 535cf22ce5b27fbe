#pragma once

// A main window against korvinta-sim: the simulator's link lives in the test's folder, which
// stands in for the runtime folder of the port list, and the window's settings name that port
// with the shortest period the program allows.

#include "WindowFixture.h"
#include "sim/SimProcess.h"

#include <string>

namespace korvinta::test {

class SimWindowTest : public WindowTest {
protected:
    void SetUp() override {
        SetSerialPortList(std::make_shared<const TSystemSerialPortList>("/sys/class/tty", "/dev",
                                                                        folder_.Path()));
        WriteSettingsFile("[Connection]\nCOMPortName=" + Link() +
                          "\nRefreshTime=10\nRefreshTimeMeasure=0\n");
    }
    void TearDown() override {
        window_.reset();
        sim_.Stop();
        WindowTest::TearDown();
    }

    std::string Link() const { return (folder_.Path() / "ttyV0").string(); }

    SimProcess sim_;
};

} // namespace korvinta::test
