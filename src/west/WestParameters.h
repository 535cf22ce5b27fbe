#pragma once

#include <array>
#include <cstdint>

namespace korvinta {

// Decimal places of a write chosen from the value's magnitude.
inline constexpr std::int32_t AutomaticDecimals = -1;

// One parameter of a West controller: the character that names it on the line and the decimal
// places used when writing it (0 to 3, or AutomaticDecimals). The name is only a label.
struct TWestParameter {
    char Identifier;
    std::int32_t Decimals;
    const char* Name;
};

inline constexpr std::int32_t WestParameterCount = 28;

// Indexed by the tag's MemAddress.
inline constexpr std::array<TWestParameter, WestParameterCount> WestParameters{{
    {'S', AutomaticDecimals, "SetPoint (SP)"},
    {'M', AutomaticDecimals, "Process Variable (PV)"},
    {'W', AutomaticDecimals, "Power Output value"},
    {'L', 0, "Controller status"},
    {'G', AutomaticDecimals, "Scale Range Max"},
    {'H', AutomaticDecimals, "Scale Range Min"},
    {'Q', 0, "Scale Range Dec. Point"},
    {'m', AutomaticDecimals, "Input filter time constant"},
    {'B', AutomaticDecimals, "Output 1 Power Limit"},
    {'N', 1, "Output 1 cycle time"},
    {'O', 1, "Output 2 cycle time"},
    {'[', AutomaticDecimals, "Recorder output scale max"},
    {'\\', AutomaticDecimals, "Recorder output scale min"},
    {'^', AutomaticDecimals, "SetPoint ramp rate"},
    {'A', AutomaticDecimals, "Setpoint high limit"},
    {'T', AutomaticDecimals, "Setpoint low limit"},
    {'C', AutomaticDecimals, "Alarm 1 value"},
    {'E', AutomaticDecimals, "Alarm 2 value"},
    {'D', 2, "Rate (Derivative time constant)"},
    {'I', 2, "Reset (Integral time constant)"},
    {'J', AutomaticDecimals, "Manual time reset (BIAS)"},
    {'F', 1, "ON/OFF diferential"},
    {'K', 0, "Overlap/Deadband"},
    {'P', 1, "Proportional band 1 value"},
    {'U', 1, "Proportional band 2 value"},
    {'v', AutomaticDecimals, "PV Offset"},
    {'V', AutomaticDecimals, "Arithmetic deviation"},
    {'Z', 0, "Arithmetic deviation"},
}};

// Whether a tag address names a parameter.
constexpr bool IsWestParameter(std::int64_t index) {
    return index >= 0 && index < WestParameterCount;
}

} // namespace korvinta
