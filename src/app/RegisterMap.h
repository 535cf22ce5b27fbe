#pragma once

// The controller's Modbus registers: the addresses the polling tag is given.

#include <cstdint>
#include <stdexcept>

namespace korvinta {

constexpr std::uint16_t ConditionerCountRegister = 8;
constexpr std::uint16_t LimitTemperatureRegister = 10; // also written: new limit in °C
constexpr std::uint16_t Register11Address = 11;
constexpr std::uint16_t SwitchPeriodRegister = 14; // also written: new period in minutes
constexpr std::uint16_t InternalTemperatureRegister = 40;
constexpr std::uint16_t ExternalTemperatureRegister = 41;
constexpr std::uint16_t Register43Address = 43;
constexpr std::uint16_t FirmwareVersionRegister = 44;
constexpr std::uint16_t SensorModeRegister = 45;

// The controller serves at most this many air conditioners, one register block each.
constexpr int MaxConditioners = 9;

// Offsets of an air conditioner's registers within its block of nine.
enum TConditionerRegister : std::uint8_t {
    crUnitState = 0,
    crMode = 1,
    crFanSpeed = 2,
    crSetTemperature = 3,
    crErrorCode = 4,
    crUnitAddress = 5,
    crErrorCodeStyle = 6,
    crRunningTimeHigh = 7,
    crRunningTimeLow = 8
};
constexpr int ConditionerBlockSize = 9;

// First register of air conditioner n (1..9): units 1..6 sit from 0x1000, units 7..9 from 0x2000.
constexpr std::uint16_t ConditionerBase(int n) {
    if (n < 1 || n > MaxConditioners) {
        throw std::out_of_range("Air conditioner number out of range");
    }
    return n <= 6 ? static_cast<std::uint16_t>(0x1000 + ConditionerBlockSize * (n - 1))
                  : static_cast<std::uint16_t>(0x2000 + ConditionerBlockSize * (n - 7));
}

// The running time in minutes from its two registers; the first (B+7) holds the high half.
constexpr std::uint32_t RunningTimeMinutes(std::uint16_t high, std::uint16_t low) {
    return static_cast<std::uint32_t>(high) << 16 | low;
}

} // namespace korvinta
