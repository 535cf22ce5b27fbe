#pragma once

namespace korvinta {

class TCrossEvent;
class TThread;

// Waits for a driver thread that was asked to end: until its ended event is set or its Execute
// has ended (also by an exception), in 1 ms steps, serving the main thread's requests between
// them so a thread blocked in a delivery can finish.
// Returns at once for a thread that was never started.
void AwaitThreadEnd(TThread& thread, TCrossEvent& ended);

} // namespace korvinta
