#pragma once

#include "modbus/ModBusPLC.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvinta {

// One block the scan could read.
struct TReqItem {
    TDateTime LastUpdate = 0;
    std::int32_t Station = 0;
    std::int32_t Function = 0; // the area's read function, 1 to 4
    std::int32_t StartAddress = 0;
    std::int32_t Size = 0;
    std::uint32_t ScanTime = 0;
    bool NeedUpdate = false; // due: at least ScanTime ms since LastUpdate
};

// Every block of the stations, in station order, then coils, discrete inputs, holding registers,
// input registers, then block order. now decides which are due.
std::vector<TReqItem> ScanCandidates(const std::vector<TModBusPLC>& stations, TDateTime now);

// Negative when a is read before b, positive when after, 0 when either may go first: a due item
// first, then the larger ratio of milliseconds since LastUpdate to ScanTime (0 for a ScanTime of
// 0). One now for a whole comparison run keeps the order consistent.
int CompareReqItems(const TReqItem& a, const TReqItem& b, TDateTime now);

// The item a scan step reads (the first among equals in list order); none for an empty list.
std::optional<TReqItem> FirstCandidate(const std::vector<TReqItem>& items, TDateTime now);

} // namespace korvinta
