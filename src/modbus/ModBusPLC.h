#pragma once

#include "drivers/PLCMemoryManager.h"
#include "platform/Object.h"

#include <cstdint>

namespace korvinta {

// One Modbus station and its four memory areas, addressed by the protocol's own addresses.
struct TModBusPLC {
    // Empty areas; the items a block may hold follow the protocol's limits per request.
    TModBusPLC(std::int32_t station, std::uint32_t outputMaxHole, std::uint32_t inputMaxHole,
               std::uint32_t registerMaxHole);

    // The area a read function (1 to 4) reads, or nullptr.
    TPLCMemoryManager* ReadArea(std::int32_t function) const;
    // The area a write function (5, 6, 15, 16) writes, or nullptr.
    TPLCMemoryManager* WriteArea(std::int32_t function) const;

    std::int32_t Station;
    TOwned<TPLCMemoryManager> InputArea;
    TOwned<TPLCMemoryManager> CoilArea;
    TOwned<TPLCMemoryManager> HoldingArea;
    TOwned<TPLCMemoryManager> InputRegisterArea;
};

// A hole setting as an area takes it; larger values than it holds mean "any gap".
std::int32_t AreaMaxHole(std::uint32_t maxHole);

} // namespace korvinta
