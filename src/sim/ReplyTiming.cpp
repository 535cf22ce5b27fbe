#include "sim/ReplyTiming.h"

#include <cstdint>

namespace korvinta {

std::chrono::microseconds ReplyLatency(std::size_t requestBytes, std::size_t replyBytes,
                                       unsigned baud, std::chrono::milliseconds turnaround) {
    constexpr std::uint64_t BitsPerByte = 10;
    constexpr std::uint64_t MicrosecondsPerSecond = 1000000;
    std::chrono::microseconds latency = turnaround;
    if (baud > 0) {
        const std::uint64_t bits = (requestBytes + replyBytes) * BitsPerByte;
        latency += std::chrono::microseconds((bits * MicrosecondsPerSecond + baud - 1) / baud);
    }
    return latency;
}

} // namespace korvinta
