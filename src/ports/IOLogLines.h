#pragma once

#include "platform/DateTime.h"
#include "ports/CommTypes.h"

#include <string>

namespace korvinta {

// Two uppercase hex digits and a blank per byte of the whole buffer.
std::string HexDump(const BYTES& buffer);

// "mmm-dd hh:nn:ss.zzz", the month abbreviated as the current LC_TIME names it.
std::string IOLogTimeStamp(TDateTime stamp);

// The lines one command adds to the IO log, each ending in CR LF, all with the same stamp; empty
// for iocNone and unknown kinds.
std::string FormatIOLogLines(TIOCommandKind cmd, const TIOPacket& packet, TDateTime stamp);

} // namespace korvinta
