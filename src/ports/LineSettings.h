#pragma once

#include "ports/SerialTypes.h"

#include <termios.h>

#include <cstdint>

namespace korvinta {

// Speed, framing and parity of a serial line, as a mode string describes them.
struct TSerialLineSettings {
    std::uint32_t BaudRate = 19200;
    TSerialParity Parity = spNone;
    int DataBits = 8;
    int StopBits = 1;

    bool operator==(const TSerialLineSettings&) const = default;
};

// Whether the terminal driver has a speed setting for baudRate bits/s.
bool IsSupportedBaudRate(std::uint32_t baudRate);

// Makes `options` a raw line with these settings: no echo, no translation, no flow control,
// modem lines ignored; a read returns whatever has arrived.
void ApplyLineSettings(const TSerialLineSettings& settings, termios& options);

} // namespace korvinta
