#pragma once

// The bus monitor's texts: what its columns show and what its saved file holds.

#include "app/BusFrameAssembler.h"

#include <string>
#include <vector>

namespace korvinta {

// "12:04:31.207"
std::string BusMonitorTimeText(TDateTime stamp);
// "передано" or "принято"
std::string BusMonitorDirectionText(bool sent);
// "01 03 00 08 00 01 05 C8"; with a header of 7 bytes (MBAP) "00 01 00 00 00 06 01 | 03 00 08 00
// 01"
std::string BusMonitorBytesText(const BYTES& bytes, std::size_t headerSize = 0);
// One line per frame, columns separated by tabs, under a line of captions.
std::string BusMonitorFileText(const std::vector<TBusMonitorLine>& lines);

} // namespace korvinta
