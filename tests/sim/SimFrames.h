#pragma once

#include "modbus/Crc16.h"
#include "sim/FrameSplitter.h"

namespace korvinta {

// The clock's origin for frame splitter tests that feed bytes at chosen moments.
inline const SimClock::time_point T0{};

// A frame with its CRC appended.
inline SimBytes Framed(SimBytes frame) {
    frame.resize(frame.size() + 2);
    AppendCrc16(frame);
    return frame;
}

} // namespace korvinta
