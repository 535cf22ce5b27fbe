/*
 * Turns byte counts and a baud rate into wire time at 10 bits per byte, adding the controller's
 * turnaround to give the delay from a request's start to its reply or its reply's first byte.
 */
#include "sim/ReplyTiming.h"

#include <cstdint>

namespace korvinta {

namespace {

constexpr std::uint64_t BitsPerByte = 10;
constexpr std::uint64_t MicrosecondsPerSecond = 1000000;

// Bits on the wire at `baud`, in microseconds rounded up.
std::chrono::microseconds WireTime(std::uint64_t bits, unsigned baud) {
    // Adding baud - 1 before dividing rounds up. For example, 10 bits at 9600 baud is 1041.67,
    // which gives 1042 microseconds. baud must not be 0 here.
    return std::chrono::microseconds((bits * MicrosecondsPerSecond + baud - 1) / baud);
}

} // namespace

std::chrono::microseconds ReplyLatency(std::size_t requestBytes, std::size_t replyBytes,
                                       unsigned baud, std::chrono::milliseconds turnaround) {
    std::chrono::microseconds latency = turnaround;
    if (baud > 0) {
        latency += WireTime((requestBytes + replyBytes) * BitsPerByte, baud);
    }
    return latency;
}

std::chrono::microseconds CharacterTime(unsigned baud) {
    return WireTime(BitsPerByte, baud);
}

std::chrono::microseconds PacedReplyStart(std::size_t requestBytes, unsigned baud,
                                          std::chrono::milliseconds turnaround) {
    // 3.5 characters are 35 bits.
    constexpr std::uint64_t GapBits = 35;
    // Example at 9600 baud: an 8-byte request is 80 + 35 = 115 bits, so its reply starts 11980
    // microseconds plus the turnaround after the request began.
    return turnaround + WireTime(requestBytes * BitsPerByte + GapBits, baud);
}

} // namespace korvinta
