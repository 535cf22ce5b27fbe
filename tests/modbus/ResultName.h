#pragma once

#include "drivers/ProtocolTypes.h"

#include <string>

namespace korvinta {

// A result as its name, so that a failed comparison names both sides.
inline std::string Name(TProtocolIOResult result) {
    return ProtocolIOResultName(result);
}

} // namespace korvinta
