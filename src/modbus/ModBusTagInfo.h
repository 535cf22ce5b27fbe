#pragma once

#include "platform/Component.h"

#include <cstdint>
#include <optional>

namespace korvinta {

// What the Modbus drivers take from a tag: where its items are and how often it is scanned.
struct TModBusTagInfo {
    std::uint32_t Station = 0;
    std::uint32_t Address = 0;
    std::uint32_t Size = 0; // protocol items: bits or registers
    std::uint32_t ReadFunction = 0;
    std::uint32_t WriteFunction = 0;
    std::uint32_t ScanTime = 0; // ms
};

// The tag's current properties; none for a tag class that has no PLC address.
std::optional<TModBusTagInfo> ModBusTagInfo(TComponent* tag);

} // namespace korvinta
