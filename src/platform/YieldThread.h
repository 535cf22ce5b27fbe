#pragma once

namespace korvinta {

// The number of processors this process may run on: the set bits among bits 0..31 of its
// affinity mask, or the system's count when the mask cannot be read.
int AvailableProcessors();

// Gives up the processor briefly: a 1 ms sleep with fewer than two processors (so a spinning
// thread cannot starve the one it waits for), else only the rest of the time slice.
void YieldThread();

} // namespace korvinta
