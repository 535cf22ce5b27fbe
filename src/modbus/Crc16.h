#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvinta {

// The Modbus RTU CRC-16: initial value 0xFFFF, reflected polynomial 0xA001, no final XOR.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t length);

// Fills the last two bytes of a frame allocated with them with the CRC of the bytes before,
// low byte first. A frame shorter than two bytes raises std::out_of_range.
void AppendCrc16(std::vector<std::uint8_t>& frame);

// Whether the last two bytes hold the CRC of the bytes before them. Frames shorter than two
// bytes fail.
bool CheckCrc16(const std::uint8_t* frame, std::size_t length);
bool CheckCrc16(const std::vector<std::uint8_t>& frame);

} // namespace korvinta
