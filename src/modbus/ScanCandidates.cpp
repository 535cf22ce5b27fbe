/*
 * Lists the memory blocks a Modbus scan could read and picks the next one. Each block of each
 * station's four read areas becomes an item, marked due or not against now. Items are then ranked:
 * due ones first, then by how far past their scan time they are.
 */
#include "modbus/ScanCandidates.h"

#include "modbus/ModBusPdu.h"

#include <algorithm>

namespace korvinta {
namespace {

double OverdueRatio(const TReqItem& item, TDateTime now) {
    // A scan time of 0 gives a ratio of 0 instead of dividing by zero.
    if (item.ScanTime == 0) {
        return 0.0;
    }
    // Example: 1500 ms since the last update with a 1000 ms scan time gives 1.5, which ranks ahead
    // of 800 ms against 1000 ms (0.8).
    return static_cast<double>(MilliSecondsBetween(now, item.LastUpdate)) /
           static_cast<double>(item.ScanTime);
}

void AddArea(std::vector<TReqItem>& items, std::int32_t station, std::int32_t function,
             const TPLCMemoryManager& area, TDateTime now) {
    for (const auto& block : area.Blocks()) {
        TReqItem item;
        item.LastUpdate = block->LastUpdate();
        item.Station = station;
        item.Function = function;
        item.StartAddress = block->AddressStart();
        item.Size = block->Size();
        item.ScanTime = block->ScanTime();
        item.NeedUpdate =
            MilliSecondsBetween(now, item.LastUpdate) >= static_cast<std::int64_t>(item.ScanTime);
        items.push_back(item);
    }
}

} // namespace

std::vector<TReqItem> ScanCandidates(const std::vector<TModBusPLC>& stations, TDateTime now) {
    std::vector<TReqItem> items;
    for (const TModBusPLC& plc : stations) {
        for (const std::int32_t function :
             {mfReadCoils, mfReadDiscreteInputs, mfReadHoldingRegisters, mfReadInputRegisters}) {
            AddArea(items, plc.Station, function, *plc.ReadArea(function), now);
        }
    }
    return items;
}

int CompareReqItems(const TReqItem& a, const TReqItem& b, TDateTime now) {
    if (a.NeedUpdate != b.NeedUpdate) {
        return a.NeedUpdate ? -1 : 1;
    }
    const double ratioA = OverdueRatio(a, now);
    const double ratioB = OverdueRatio(b, now);
    if (ratioA == ratioB) {
        return 0;
    }
    return ratioA > ratioB ? -1 : 1;
}

std::optional<TReqItem> FirstCandidate(const std::vector<TReqItem>& items, TDateTime now) {
    const auto first =
        std::min_element(items.begin(), items.end(), [now](const TReqItem& a, const TReqItem& b) {
            // min_element keeps the earliest of equal items, so ties go to list order.
            return CompareReqItems(a, b, now) < 0;
        });
    if (first == items.end()) {
        return std::nullopt;
    }
    return *first;
}

} // namespace korvinta
