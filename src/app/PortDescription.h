#pragma once

// How a serial port is described to the operator beside its device path.

#include "platform/SerialPortDetails.h"

#include <string>

namespace korvinta {

struct TPortDescription {
    // One line: what the port is and its stable name, e.g. "FTDI FT232R USB UART,
    // /dev/serial/by-id/usb-FTDI_…"; empty when nothing is known.
    std::string Line;
    // The device path, then what is known, one fact a line.
    std::string ToolTip;

    bool operator==(const TPortDescription&) const = default;
};

TPortDescription DescribePort(const std::string& name, const TSerialPortDetails& details);

} // namespace korvinta
