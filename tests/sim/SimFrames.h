#pragma once

// The simulator's frame tests: Framed() for a CRC, and a clock to feed bytes at chosen moments.

#include "modbus/Framed.h"
#include "sim/FrameSplitter.h"

namespace korvinta {

// The clock's origin.
inline const SimClock::time_point T0{};

} // namespace korvinta
