#include "sim/MbapFrameSplitter.h"

#include <algorithm>

namespace korvinta {

namespace {

// The length field counts the unit id and the PDU: a function code at least, 253 bytes at most.
constexpr std::size_t MinLength = 2;
constexpr std::size_t MaxLength = 254;

} // namespace

std::vector<ReceivedFrame> MbapFrameSplitter::Feed(const std::uint8_t* data, std::size_t length,
                                                   SimClock::time_point now) {
    if (bytes_.empty()) {
        start_ = now;
    }
    bytes_.insert(bytes_.end(), data, data + length);
    std::vector<ReceivedFrame> frames;
    while (bytes_.size() >= HeaderSize) {
        const std::size_t counted = (std::size_t{bytes_[4]} << 8) | bytes_[5];
        if (counted < MinLength || counted > MaxLength) {
            bytes_.clear();
            break;
        }
        const std::size_t total = HeaderSize - 1 + counted;
        if (bytes_.size() < total) {
            break;
        }
        const bool modbus = bytes_[2] == 0 && bytes_[3] == 0;
        if (modbus) {
            frames.push_back({SimBytes(bytes_.begin(), bytes_.begin() + total), start_});
        }
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(total));
        start_ = now; // what follows arrived in this read
    }
    return frames;
}

std::vector<ReceivedFrame> MbapFrameSplitter::Silence() {
    bytes_.clear();
    return {};
}

} // namespace korvinta
