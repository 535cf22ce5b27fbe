#pragma once

#include "app/Conditioner.h"
#include "app/RegisterMap.h"

#include <array>
#include <cstdint>

namespace korvinta {

// The nine air-conditioner slots of a record, numbered 1..9 as the controller numbers them.
class TConditioners {
public:
    // Out-of-range numbers raise std::out_of_range.
    TConditioner& operator[](int n) { return items_.at(static_cast<std::size_t>(n - 1)); }
    const TConditioner& operator[](int n) const {
        return items_.at(static_cast<std::size_t>(n - 1));
    }

private:
    std::array<TConditioner, MaxConditioners> items_{};
};

// Values of TSRCParams::State.
constexpr std::uint8_t StateGood = 0;
constexpr std::uint8_t StateFailed = 1;      // a read or write of the cycle failed
constexpr std::uint8_t StatePortMissing = 2; // the serial port is missing or broken

// The results of one polling cycle. A cycle overwrites only what it reads, so the record keeps
// older values (zeros if never read) for air conditioners above ConditionerCount.
struct TSRCParams {
    std::uint8_t State = StateGood;
    std::uint8_t ConditionerCount = 0;    // only the first ones (at most 9) are read and shown
    std::int16_t LimitTemperature = 0;    // °C
    std::uint8_t Register11 = 0;          // read, not used
    std::int16_t SwitchPeriod = 0;        // minutes; 0 from the controller is stored as 2
    std::int16_t InternalTemperature = 0; // °C
    std::int16_t ExternalTemperature = 0; // °C
    std::int32_t Register43 = 0;          // read, not used
    std::int32_t FirmwareVersion = 0;
    std::uint8_t SensorMode = 0; // 0 both (external compared), 1 external only, 2 internal only
    TConditioners Conditioners;
};

} // namespace korvinta
