#pragma once

#include <cstdint>

namespace korvinta {

// Every cause the alarm knows: the nine air conditioners' faults and the limit temperature.
inline constexpr std::uint16_t AllCauses = 0x3FF;

} // namespace korvinta
