#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvinta {

// The bus monitor's frame assembler fed with arbitrary IO records, and its lines formatted as the
// saved file. Input: the framing (first byte mod 3: RTU, MBAP, other), then records, each a control
// byte (bits 0-2 the command kind mod 5, bits 3-5 the read result mod 5, bit 6 a failed write),
// a length n and n bytes that the write half sent and the read half received. Returns "" when
// every byte sent and received shows in the lines once and in order and every line judged whole
// is a sound frame; else what broke.
std::string RunBusFrameProperty(const std::uint8_t* data, std::size_t size);

} // namespace korvinta
