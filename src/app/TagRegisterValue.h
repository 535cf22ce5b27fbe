#pragma once

// How the polling thread turns the value its tag read into a register value: the value's plain
// number text taken as a whole number (0 when it is none, e.g. has a fractional part), cut to its
// low 16 bits.

#include <cstdint>

namespace korvinta {

// Through a 32-bit conversion; the low 16 bits as a signed number.
std::int16_t TagRegisterValue(double tagValue);

// Through a 64-bit conversion; the low 16 bits as an unsigned number (a running-time half).
std::uint16_t TagRegisterWord(double tagValue);

} // namespace korvinta
