#pragma once

#include <cstdint>

namespace korvinta {

// Serial line settings as the serial port's properties hold them. The numbers are fixed.
enum TSerialBaudRate : std::uint32_t {
    br110,
    br300,
    br600,
    br1200,
    br2400,
    br4800,
    br9600,
    br19200,
    br38400,
    br57600,
    br115200
};
enum TSerialParity : std::uint32_t { spNone, spOdd, spEven };
enum TSerialStopBits : std::uint32_t { sb1, sb2 };
enum TSerialDataBits : std::uint32_t { db5, db6, db7, db8 };

} // namespace korvinta
