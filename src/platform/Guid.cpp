/*
 * Makes a random version 4 GUID text from 16 random bytes and sets the version and variant bits.
 * The bytes come from /dev/urandom, or from std::random_device when that read fails.
 */
#include "platform/Guid.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>

namespace korvinta {
namespace {

std::array<std::uint8_t, 16> RandomBytes() {
    std::array<std::uint8_t, 16> bytes{};
    std::ifstream urandom("/dev/urandom", std::ios::binary);
    // When the read comes up short, all 16 bytes are filled again from random_device, one call
    // each.
    if (!urandom.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) {
        std::random_device device;
        for (auto& byte : bytes) {
            byte = static_cast<std::uint8_t>(device());
        }
    }
    return bytes;
}

} // namespace

std::string CreateGUIDText() {
    auto b = RandomBytes();
    // The high four bits of byte 6 are forced to 0100.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40); // version 4
    // The top two bits of byte 8 are forced to 10.
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    // 32 hex digits, 4 dashes, 2 braces and the terminating NUL make 39.
    char text[39];
    std::snprintf(text, sizeof text,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

} // namespace korvinta
