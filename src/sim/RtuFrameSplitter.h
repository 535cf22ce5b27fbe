#pragma once

#include "sim/FrameSplitter.h"

namespace korvinta {

// Finds Modbus RTU requests in the byte stream.
//
// A real slave ends a frame at 3.5 characters of silence; on a pseudo-terminal bytes come in
// bursts, so the length is taken from the function code instead: 8 bytes for functions 1 to 6
// and 8, 4 for 7, 11, 12 and 17, 10 for 22, 6 for 24, 9 + byte count for 15 and 16, 13 + byte
// count for 23; function 0 and codes from 0x80 up start no request. A candidate whose CRC is wrong
// loses its first byte and the rest is tried again, which skips garbage in front of a request and
// ignores a damaged one. A function whose length is not known here ends at the silence. After
// SilenceLimit() without bytes, what cannot make a request is discarded the same way, byte by byte.
class RtuFrameSplitter : public FrameSplitter {
public:
    std::vector<ReceivedFrame> Feed(const std::uint8_t* data, std::size_t length,
                                    SimClock::time_point now) override;
    std::vector<ReceivedFrame> Silence() override;
    bool HasPartial() const override { return !bytes_.empty(); }

private:
    void Split(bool silent, std::vector<ReceivedFrame>& frames);
    void Drop(std::size_t count);

    SimBytes bytes_;
    std::vector<SimClock::time_point> arrivals_; // one per byte
};

} // namespace korvinta
