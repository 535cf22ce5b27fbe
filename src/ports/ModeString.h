#pragma once

#include "ports/LineSettings.h"
#include "ports/SerialTypes.h"

#include <optional>
#include <string>

namespace korvinta {

// "baud=19200 parity=N stop=1 data=8" for the given settings; a value outside its enumeration
// gives that part's default.
std::string BuildModeString(TSerialBaudRate baudRate, TSerialParity parity,
                            TSerialStopBits stopBits, TSerialDataBits dataBits);

// Reads blank-separated key=value parts: baud (a supported speed), parity (N, O, E), data (5 to
// 8), stop (1, 2); keys and letters in any case, parts in any order, missing parts keep their
// defaults. Anything else, or an empty text, is rejected.
std::optional<TSerialLineSettings> ParseModeString(const std::string& mode);

} // namespace korvinta
