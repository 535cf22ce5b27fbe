#pragma once

// The process's memory as /proc tells it, for benchmarks that report what an operation holds.

#include <malloc.h>

#include <fstream>
#include <string>

namespace korvinta {

// Kilobytes from a line of /proc/self/status ("VmRSS", "VmHWM").
inline double StatusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stod(line.substr(field.size() + 1));
        }
    }
    return 0;
}

// Kilobytes the heap has handed out and not taken back (freed memory the process keeps for later
// does not count, as it does in VmRSS).
inline double HeapInUseKilobytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / 1024;
}

// Lets VmHWM measure from here on.
inline void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace korvinta
