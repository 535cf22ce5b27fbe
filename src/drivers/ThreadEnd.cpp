#include "drivers/ThreadEnd.h"

#include "platform/CrossEvent.h"
#include "platform/Thread.h"

namespace korvinta {

void AwaitThreadEnd(TThread& thread, TCrossEvent& ended) {
    if (!thread.Started()) {
        return;
    }
    for (;;) {
        CheckSynchronize(1);
        if (ended.WaitFor(1) == wrSignaled) {
            break;
        }
    }
    thread.WaitFor();
}

} // namespace korvinta
