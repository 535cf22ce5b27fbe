/*
 * Reports how many processors the process may use and yields the processor with that count in
 * mind.
 */
#include "platform/YieldThread.h"

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace korvinta {

int AvailableProcessors() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // pid 0 reads the calling thread's own affinity mask.
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        int count = 0;
        for (int cpu = 0; cpu < 32; ++cpu) {
            count += CPU_ISSET(cpu, &mask) ? 1 : 0;
        }
        return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

void YieldThread() {
    // Counted anew on each call, so a changed affinity takes effect at once.
    if (AvailableProcessors() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
        std::this_thread::yield();
    }
}

} // namespace korvinta
