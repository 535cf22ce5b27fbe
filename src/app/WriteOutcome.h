#pragma once

// What became of one register write the polling thread was asked for.

#include "drivers/IOFailure.h"

#include <cstdint>

namespace korvinta {

struct TWriteOutcome {
    std::uint32_t Register = 0;
    std::int32_t Value = 0;
    TIOFailure Failure; // fcNone when the controller took the value

    bool operator==(const TWriteOutcome&) const = default;
};

} // namespace korvinta
