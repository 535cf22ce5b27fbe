/*
 * Computes the Modbus RTU CRC bit by bit, then stores or checks it in a frame's last two bytes,
 * low byte first.
 */
#include "modbus/Crc16.h"

#include <stdexcept>

namespace korvinta {

std::uint16_t Crc16(const std::uint8_t* data, std::size_t length) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The bit shifted out decides whether the polynomial is folded in; shifting right is
            // what makes it the reflected form.
            const bool lsb = (crc & 1U) != 0;
            crc = static_cast<std::uint16_t>(crc >> 1);
            if (lsb) {
                crc ^= 0xA001;
            }
        }
    }
    return crc;
}

void AppendCrc16(std::vector<std::uint8_t>& frame) {
    if (frame.size() < 2) {
        throw std::out_of_range("A frame needs room for its CRC");
    }
    const std::size_t length = frame.size() - 2;
    const std::uint16_t crc = Crc16(frame.data(), length);
    // Low byte first: a CRC of 0x1234 is stored as 0x34, then 0x12.
    frame[length] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[length + 1] = static_cast<std::uint8_t>(crc >> 8);
}

bool CheckCrc16(const std::uint8_t* frame, std::size_t length) {
    if (length < 2) {
        return false;
    }
    const std::uint16_t crc = Crc16(frame, length - 2);
    return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == (crc >> 8);
}

bool CheckCrc16(const std::vector<std::uint8_t>& frame) {
    return CheckCrc16(frame.data(), frame.size());
}

} // namespace korvinta
