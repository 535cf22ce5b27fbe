#pragma once

#include "platform/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvinta {

struct TRtuBench;
class TPLCTagNumber;

// Request/reply exchanges of the RTU driver fed with arbitrary input: the first bytes choose what
// the driver does (a read, a write, a scan step, or only the reply check) and how the port fails,
// the rest is what the device sends. One driver, port and set of scanned tags serve every run
// (they are costly to build); no promise checked depends on what earlier runs left in station
// memory.
class TReplyExchangeFuzz {
public:
    TReplyExchangeFuzz();
    ~TReplyExchangeFuzz();
    TReplyExchangeFuzz(const TReplyExchangeFuzz&) = delete;
    TReplyExchangeFuzz& operator=(const TReplyExchangeFuzz&) = delete;

    // "" when everything the driver promises held, else what broke. Crashes and hangs are for
    // the sanitizers and the caller to see.
    std::string Run(const std::uint8_t* data, std::size_t size);

private:
    std::unique_ptr<TRtuBench> bench_;
    std::vector<TOwned<TPLCTagNumber>> tags_;
};

} // namespace korvinta
