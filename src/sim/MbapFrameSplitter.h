#pragma once

#include "sim/FrameSplitter.h"

namespace korvinta {

// Finds Modbus TCP requests (MBAP header and PDU) in a TCP stream.
//
// The header's length field gives the frame's end. A TCP stream has no silence to find the next
// frame after a broken one, so a header that cannot be right (a length below 2 or above 254)
// discards everything received so far; a frame with a protocol id other than 0 is dropped
// whole, as it is not Modbus. What is left of a frame after the silence is discarded.
class MbapFrameSplitter : public FrameSplitter {
public:
    static constexpr std::size_t HeaderSize = 7; // transaction, protocol, length, unit

    std::vector<ReceivedFrame> Feed(const std::uint8_t* data, std::size_t length,
                                    SimClock::time_point now) override;
    std::vector<ReceivedFrame> Silence() override;
    bool HasPartial() const override { return !bytes_.empty(); }

private:
    SimBytes bytes_;
    SimClock::time_point start_{}; // arrival of the first byte in bytes_
};

} // namespace korvinta
