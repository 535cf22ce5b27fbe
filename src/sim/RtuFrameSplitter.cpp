/*
 * Cuts Modbus RTU requests out of a buffer that grows with each Feed, keeping one arrival time per
 * byte so that each frame carries the time of its first byte. Feed appends bytes and splits as if
 * the line were still active. Silence splits again as if the line had gone quiet, which ends
 * frames of unknown length and discards what cannot complete. Split asks RequestLength for the
 * expected size and checks the CRC. It then either emits a frame or drops one leading byte and
 * retries, with bytes_ and arrivals_ always trimmed together.
 */
#include "sim/RtuFrameSplitter.h"

#include "modbus/Crc16.h"

#include <optional>

namespace korvinta {

namespace {

// Anything longer cannot be one request.
constexpr std::size_t MaxFrame = 256;
// Address, function and two CRC bytes.
constexpr std::size_t MinFrame = 4;

// What the bytes so far say about the length of the request they begin.
struct LengthRule {
    enum Kind : std::uint8_t { lrKnown, lrNeedMore, lrAtSilence, lrInvalid } kind;
    std::size_t length;
};

// Example: 01 10 00 00 00 02 04 is function 16 with byte count 4 at index 6, so the frame is 9 + 4
// = 13 bytes.
LengthRule RequestLength(const SimBytes& bytes) {
    if (bytes.size() < 2) {
        return {LengthRule::lrNeedMore, 0};
    }
    const auto countedAt = [&bytes](std::size_t index, std::size_t fixed) -> LengthRule {
        // Until the count byte has arrived the length cannot be known.
        if (bytes.size() <= index) {
            return {LengthRule::lrNeedMore, 0};
        }
        return {LengthRule::lrKnown, fixed + bytes[index]};
    };
    switch (bytes[1]) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
        return {LengthRule::lrKnown, 8};
    case 7:
    case 11:
    case 12:
    case 17:
        return {LengthRule::lrKnown, 4};
    case 22:
        return {LengthRule::lrKnown, 10};
    case 24:
        return {LengthRule::lrKnown, 6};
    case 15:
    case 16:
        return countedAt(6, 9);
    case 23:
        return countedAt(10, 13);
    default:
        // Function 0 does not exist and codes with the high bit set are exception replies.
        if (bytes[1] == 0 || bytes[1] >= 0x80) {
            return {LengthRule::lrInvalid, 0};
        }
        // Any other code from 1 to 0x7F has no size known here and can only end at silence.
        return {LengthRule::lrAtSilence, 0};
    }
}

} // namespace

std::vector<ReceivedFrame> RtuFrameSplitter::Feed(const std::uint8_t* data, std::size_t length,
                                                  SimClock::time_point now) {
    bytes_.insert(bytes_.end(), data, data + length);
    // One time per byte, so after dropping any prefix the front entry is still the time of the new
    // first byte.
    arrivals_.insert(arrivals_.end(), length, now);
    std::vector<ReceivedFrame> frames;
    Split(false, frames);
    return frames;
}

std::vector<ReceivedFrame> RtuFrameSplitter::Silence() {
    std::vector<ReceivedFrame> frames;
    Split(true, frames);
    return frames;
}

void RtuFrameSplitter::Split(bool silent, std::vector<ReceivedFrame>& frames) {
    while (!bytes_.empty()) {
        const LengthRule rule = RequestLength(bytes_);
        if (rule.kind == LengthRule::lrInvalid) {
            Drop(1);
            continue;
        }
        std::optional<std::size_t> length;
        if (rule.kind == LengthRule::lrKnown) {
            length = rule.length;
        } else if (rule.kind == LengthRule::lrAtSilence && silent) {
            length = bytes_.size();
        }
        // A counted length can pass 256 (9 + 255 = 264), and a burst ended by silence can be under
        // 4 bytes. Neither can be a request.
        if (length && (*length > MaxFrame || *length < MinFrame)) {
            Drop(1);
            continue;
        }
        if (!length || bytes_.size() < *length) {
            // Not complete: wait for more bytes, unless the line has gone quiet or an unknown
            // function has run past the longest frame.
            if (silent || bytes_.size() > MaxFrame) {
                Drop(1);
                continue;
            }
            return;
        }
        // A bad CRC may mean the buffer starts inside garbage, so only one byte goes and the next
        // position is tried as a frame start.
        if (!CheckCrc16(bytes_.data(), *length)) {
            Drop(1);
            continue;
        }
        frames.push_back({SimBytes(bytes_.begin(), bytes_.begin() + static_cast<long>(*length)),
                          arrivals_.front()});
        Drop(*length);
    }
}

void RtuFrameSplitter::Drop(std::size_t count) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(count));
    arrivals_.erase(arrivals_.begin(), arrivals_.begin() + static_cast<long>(count));
}

} // namespace korvinta
