#pragma once

// The serial line settings chosen by the item indices of the main window's drop-down lists.

#include "ports/SerialTypes.h"

namespace korvinta {

// "1200" is item 0 of the speed list and br1200 the fourth speed, hence the offset of three.
inline TSerialBaudRate BaudRateOfItem(int item) {
    return static_cast<TSerialBaudRate>(item + br1200);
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
