#pragma once

#include <cstdint>

namespace korvinta {

// The characters that frame West ASCII messages.
inline constexpr std::uint8_t WestStart = 'L';
inline constexpr std::uint8_t WestEnd = '*';
inline constexpr std::uint8_t WestQuery = '?';
inline constexpr std::uint8_t WestSend = '#';
inline constexpr std::uint8_t WestExecute = 'I';
inline constexpr std::uint8_t WestAccepted = 'A';
inline constexpr std::uint8_t WestRefused = 'N';
// The scan table's identifier, and the kind its replies carry.
inline constexpr std::uint8_t WestScanIdentifier = ']';
inline constexpr std::uint8_t WestScanKind = '2';

} // namespace korvinta
