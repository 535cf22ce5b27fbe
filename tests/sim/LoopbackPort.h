#pragma once

namespace korvinta::test {

// A loopback TCP port nothing listens on right now.
unsigned FreeLoopbackPort();
// Whether something accepts a connection on the loopback port now (the probe is dropped).
bool LoopbackAccepts(unsigned port);

} // namespace korvinta::test
