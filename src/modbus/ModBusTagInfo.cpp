/*
 * Copies a tag's PLC station, address, item count, read and write functions and refresh time into
 * the record the Modbus drivers use.
 */
#include "modbus/ModBusTagInfo.h"

#include "tags/PLCTag.h"

namespace korvinta {

std::optional<TModBusTagInfo> ModBusTagInfo(TComponent* tag) {
    // A null pointer, or any component other than a PLC tag, yields no record rather than an
    // error.
    const auto* plcTag = dynamic_cast<const TPLCTag*>(tag);
    if (plcTag == nullptr) {
        return std::nullopt;
    }
    TModBusTagInfo info;
    info.Station = plcTag->PLCStation();
    info.Address = plcTag->MemAddress();
    info.Size = plcTag->TagSizeOnProtocol();
    info.ReadFunction = plcTag->MemReadFunction();
    info.WriteFunction = plcTag->MemWriteFunction();
    info.ScanTime = plcTag->RefreshTime();
    return info;
}

} // namespace korvinta
