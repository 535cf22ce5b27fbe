#pragma once

#include "modbus/Crc16.h"
#include "ports/CommTypes.h"

namespace korvinta {

// A frame with its CRC appended.
inline BYTES Framed(BYTES frame) {
    frame.resize(frame.size() + 2);
    AppendCrc16(frame);
    return frame;
}

} // namespace korvinta
