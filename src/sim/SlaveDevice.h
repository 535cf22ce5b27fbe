#pragma once

#include "sim/FrameSplitter.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvinta {

// The simulated controller as the line and the command channel see it.
class SlaveDevice {
public:
    virtual ~SlaveDevice() = default;

    // The reply to one complete request; empty when the controller stays quiet (another
    // station, a broadcast, a malformed request).
    virtual SimBytes Answer(const SimBytes& request) = 0;
    // Spoils a reply the way line noise would, so the master must reject it.
    virtual void Garble(SimBytes& reply) const = 0;
    // Sets one item from the command channel; answers an empty text or the reason for refusing.
    virtual std::string Set(std::string_view item, std::string_view value) = 0;
    // Makes the next reads of register `item` answer the exception `code` until `item` is empty
    // (the command "exception off"); answers an empty text or the reason for refusing.
    virtual std::string ForceException(std::string_view item, std::string_view code) = 0;
    // Lets the controller's own behaviour run up to the simulated time in milliseconds.
    virtual void AdvanceTo(std::int64_t simMilliseconds) = 0;
};

} // namespace korvinta
