/*
 * Buffers incoming bytes together with one arrival time per byte and cuts requests out of the
 * front of the buffer. A request starts with L and two digits and ends with *, and is either 6 or
 * 11 bytes long. Feed appends to both buffers and runs Split. Split drops one byte at a time until
 * a valid request or a possible partial one is at the front. Drop erases the same count from both
 * buffers, so they stay the same length. Silence discards whatever is left.
 */
#include "sim/AsciiFrameSplitter.h"

#include <algorithm>

namespace korvinta {

namespace {

constexpr std::size_t ShortRequest = 6;
constexpr std::size_t LongRequest = 11;

bool IsDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool AsciiFrameSplitter::IsRequest(const SimBytes& bytes) {
    if (bytes.size() < ShortRequest || bytes.front() != 'L' || bytes.back() != '*' ||
        !IsDigit(bytes[1]) || !IsDigit(bytes[2])) {
        return false;
    }
    if (bytes.size() == ShortRequest) {
        return bytes[4] == '?' || bytes[4] == 'I';
    }
    // A long request is 11 bytes with # at index 4, leaving indexes 5 to 9 for the value field.
    return bytes.size() == LongRequest && bytes[4] == '#';
}

std::vector<ReceivedFrame> AsciiFrameSplitter::Feed(const std::uint8_t* data, std::size_t length,
                                                    SimClock::time_point now) {
    bytes_.insert(bytes_.end(), data, data + length);
    arrivals_.insert(arrivals_.end(), length, now);
    std::vector<ReceivedFrame> frames;
    Split(frames);
    return frames;
}

std::vector<ReceivedFrame> AsciiFrameSplitter::Silence() {
    // Everything complete was taken when it arrived; what is left can never become a request.
    Drop(bytes_.size());
    return {};
}

void AsciiFrameSplitter::Split(std::vector<ReceivedFrame>& frames) {
    while (!bytes_.empty()) {
        if (bytes_.front() != 'L') {
            Drop(1);
            continue;
        }
        // The first * is looked for only within the first 11 bytes, because no request is longer.
        const auto limit = bytes_.begin() + static_cast<long>(std::min(bytes_.size(), LongRequest));
        const auto star = std::find(bytes_.begin() + 1, limit, '*');
        if (star == limit) {
            // With 11 bytes buffered and no * among them, this L cannot start a request, so it is
            // dropped. With fewer bytes, the rest of the frame may still arrive, so Split waits.
            if (bytes_.size() >= LongRequest) {
                Drop(1);
                continue;
            }
            return;
        }
        // The candidate ends at the first *. For example, L01A?L02B?* yields an 11-byte candidate
        // with ? at index 4, which is rejected. Only the leading L is dropped, so the second
        // request is found on a later pass.
        SimBytes candidate(bytes_.begin(), star + 1);
        if (!IsRequest(candidate)) {
            Drop(1);
            continue;
        }
        // The frame takes the arrival time of its first byte.
        frames.push_back({std::move(candidate), arrivals_.front()});
        Drop(frames.back().bytes.size());
    }
}

void AsciiFrameSplitter::Drop(std::size_t count) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(count));
    arrivals_.erase(arrivals_.begin(), arrivals_.begin() + static_cast<long>(count));
}

} // namespace korvinta
