#pragma once

#include <stdexcept>
#include <string>

namespace korvinta {

// The stack's own errors with fixed English messages (misuse, bad settings). Device outcomes are
// never exceptions; range and overflow errors use std::out_of_range / std::overflow_error.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace korvinta
