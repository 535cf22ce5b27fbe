#pragma once

#include <cstdint>

namespace korvinta {

// One air conditioner as the last cycle that read it left it; all zeros until then.
struct TConditioner {
    std::int32_t UnitState = 0;      // 0 off, 1 on, 2 fault, 251/252 control fault,
                                     // 253/254 communication fault, 255 not connected
    std::int32_t Mode = 0;           // 129 fan, 130 dry, 132 heat, 136 cool, 145..152 auto
    std::int32_t FanSpeed = 0;       // 1 maximum, 2 medium, 4 minimum, 128 auto
    std::int32_t SetTemperature = 0; // BCD: each hexadecimal digit is one decimal digit
    std::int32_t ErrorCode = 0;      // 0 none
    std::int16_t UnitAddress = 0;
    std::int32_t ErrorCodeStyle = 0; // character code of a decimal digit, see ErrorCodeText
    std::uint32_t RunningTime = 0;   // minutes
};

} // namespace korvinta
