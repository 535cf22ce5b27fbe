#pragma once

// The serial line settings chosen by the item indices of the main window's drop-down lists.

#include "ports/ModeString.h"
#include "ports/SerialTypes.h"

#include <cstdint>

namespace korvinta {

// "1200" is item 0 of the speed list and br1200 the fourth speed, hence the offset of three.
inline TSerialBaudRate BaudRateOfItem(int item) {
    return static_cast<TSerialBaudRate>(item + br1200);
}
inline int ItemOfBaudRate(TSerialBaudRate baudRate) {
    return static_cast<int>(baudRate) - static_cast<int>(br1200);
}
// The speed in baud, as the port's mode string has it; 0 for none.
inline std::uint32_t BaudRateNumber(TSerialBaudRate baudRate) {
    const auto line = ParseModeString(BuildModeString(baudRate, spNone, sb1, db8));
    return line ? line->BaudRate : 0;
}
inline TSerialDataBits DataBitsOfItem(int item) {
    return static_cast<TSerialDataBits>(item);
}
inline TSerialParity ParityOfItem(int item) {
    return static_cast<TSerialParity>(item);
}
inline TSerialStopBits StopBitsOfItem(int item) {
    return static_cast<TSerialStopBits>(item);
}

} // namespace korvinta
