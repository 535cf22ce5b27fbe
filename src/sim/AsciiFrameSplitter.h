#pragma once

#include "sim/FrameSplitter.h"

namespace korvinta {

// Finds West ASCII requests in the byte stream: an L, two address digits, then either an
// identifier with ? (read, or the scan table with ]) or I (execute) and *, or an identifier, #,
// a five-character value field and *. Bytes before an L are skipped; an L whose first * does not
// close a request of one of these shapes is skipped too, so a request behind garbage is found.
// After SilenceLimit() without bytes a partial request is discarded.
class AsciiFrameSplitter : public FrameSplitter {
public:
    std::vector<ReceivedFrame> Feed(const std::uint8_t* data, std::size_t length,
                                    SimClock::time_point now) override;
    std::vector<ReceivedFrame> Silence() override;
    bool HasPartial() const override { return !bytes_.empty(); }

    static bool IsRequest(const SimBytes& bytes);

private:
    void Split(std::vector<ReceivedFrame>& frames);
    void Drop(std::size_t count);

    SimBytes bytes_;
    std::vector<SimClock::time_point> arrivals_; // one per byte
};

} // namespace korvinta
