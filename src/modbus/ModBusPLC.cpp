/*
 * Builds a Modbus station's four memory areas and maps each function code to the area that
 * function reads or writes. NewArea creates an empty area whose block size is the per-request item
 * limit and whose hole setting is clamped by AreaMaxHole. Both register areas share
 * registerMaxHole. ReadArea and WriteArea hand out non-owning pointers to areas the station owns,
 * or nullptr for other functions.
 */
#include "modbus/ModBusPLC.h"

#include "modbus/ModBusPdu.h"

#include <algorithm>
#include <limits>

namespace korvinta {
namespace {

TOwned<TPLCMemoryManager> NewArea(std::uint32_t maxBlockItems, std::uint32_t maxHole) {
    TOwned<TPLCMemoryManager> area = Create<TPLCMemoryManager>();
    area->SetMaxBlockItems(static_cast<std::int32_t>(maxBlockItems));
    area->SetMaxHole(AreaMaxHole(maxHole));
    return area;
}

} // namespace

// Values above the int32 range clamp to its maximum: 3000000000 becomes 2147483647, while 500
// passes unchanged.
std::int32_t AreaMaxHole(std::uint32_t maxHole) {
    return static_cast<std::int32_t>(
        std::min<std::uint32_t>(maxHole, std::numeric_limits<std::int32_t>::max()));
}

TModBusPLC::TModBusPLC(std::int32_t station, std::uint32_t outputMaxHole,
                       std::uint32_t inputMaxHole, std::uint32_t registerMaxHole)
    : Station(station), InputArea(NewArea(MaxReadBits, inputMaxHole)),
      CoilArea(NewArea(MaxReadBits, outputMaxHole)),
      HoldingArea(NewArea(MaxReadRegisters, registerMaxHole)),
      InputRegisterArea(NewArea(MaxReadRegisters, registerMaxHole)) {}

TPLCMemoryManager* TModBusPLC::ReadArea(std::int32_t function) const {
    switch (function) {
    case mfReadCoils:
        return CoilArea.get();
    case mfReadDiscreteInputs:
        return InputArea.get();
    case mfReadHoldingRegisters:
        return HoldingArea.get();
    case mfReadInputRegisters:
        return InputRegisterArea.get();
    default:
        return nullptr;
    }
}

// Functions 5 and 15 both reach the coil area, and 6 and 16 the holding area; the input areas have
// no write function, so they are only ever filled by reads.
TPLCMemoryManager* TModBusPLC::WriteArea(std::int32_t function) const {
    switch (function) {
    case mfWriteSingleCoil:
    case mfWriteMultipleCoils:
        return CoilArea.get();
    case mfWriteSingleRegister:
    case mfWriteMultipleRegisters:
        return HoldingArea.get();
    default:
        return nullptr;
    }
}

} // namespace korvinta
