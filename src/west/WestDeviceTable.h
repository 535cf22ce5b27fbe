#pragma once

#include "drivers/ProtocolTypes.h"
#include "platform/DateTime.h"
#include "west/WestParameters.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace korvinta {

// One refresh interval in use on a parameter and how many registered tags ask for it.
struct TScanTime {
    std::int32_t Interval = 0; // ms
    std::int32_t TagCount = 0;
};

// What the driver knows of one parameter of one controller.
struct TWestRegister {
    double LastValue = 0;
    std::uint8_t DecimalPlaces = 0; // of the last value read
    TDateTime LastUpdate = 0;       // 0: never
    TProtocolIOResult LastReadResult = ioNone;
    TProtocolIOResult LastWriteResult = ioNone;
    std::vector<TScanTime> ScanTimes;
    std::int32_t MinScanTime = 0; // ms
};

// After the last interval of a parameter went away.
inline constexpr std::int32_t NoScanTime = std::numeric_limits<std::int32_t>::max();

using TWestRegisters = std::array<TWestRegister, WestParameterCount>;

struct TWestDevice {
    std::uint8_t Address = 0;
    TWestRegisters Registers{};
};

using TWestDevices = std::vector<TWestDevice>;

// The controllers that registered tags use, with the refresh intervals of their parameters. A
// device exists while at least one interval is in use on one of its parameters. Not locked: the
// driver uses it under its data lock.
class TWestDeviceTable {
public:
    const TWestDevices& Devices() const { return devices_; }
    TWestDevices& Devices() { return devices_; }

    // The device with this address, or nullptr.
    TWestDevice* Find(std::int32_t address);

    // One more tag refreshes parameter `index` of controller `address` every `interval` ms; the
    // device is added when it is new. address 1 to 99, index 0 to 27.
    void AddInterval(std::uint8_t address, std::int32_t index, std::int32_t interval);
    // One tag less; the device goes with its last interval. Nothing happens when the device or
    // the interval is unknown.
    void RemoveInterval(std::uint8_t address, std::int32_t index, std::int32_t interval);

private:
    TWestDevices devices_;
};

} // namespace korvinta
