#pragma once

// The simulator's frame tests: Framed() for a CRC, a clock to feed bytes at chosen moments, and
// streams made of frames.

#include "modbus/Framed.h"
#include "sim/FrameSplitter.h"

#include <initializer_list>
#include <vector>

namespace korvinta {

// The clock's origin.
inline const SimClock::time_point T0{};

// The parts one after the other, as one stream.
inline SimBytes Concat(std::initializer_list<SimBytes> parts) {
    SimBytes all;
    for (const SimBytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The bytes of each frame a splitter handed over.
inline std::vector<SimBytes> FrameBytes(const std::vector<ReceivedFrame>& frames) {
    std::vector<SimBytes> bytes;
    for (const ReceivedFrame& frame : frames) {
        bytes.push_back(frame.bytes);
    }
    return bytes;
}

} // namespace korvinta
