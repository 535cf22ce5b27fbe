#include "drivers/ThreadEnd.h"

#include "platform/CrossEvent.h"
#include "platform/Thread.h"

namespace korvinta {

void AwaitThreadEnd(TThread& thread, TCrossEvent& ended) {
    if (!thread.Started()) {
        return;
    }
    // Finished also covers an Execute that ended by an exception and never set `ended`.
    for (;;) {
        CheckSynchronize(1);
        if (ended.WaitFor(1) == wrSignaled || thread.Finished()) {
            break;
        }
    }
    thread.WaitFor();
}

} // namespace korvinta
