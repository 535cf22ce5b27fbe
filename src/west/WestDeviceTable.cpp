/*
 * Keeps the controllers that registered tags use and, for each parameter, the refresh intervals
 * asked for with a tag count per interval. AddInterval finds or appends the device, then counts
 * one more tag on a matching interval or appends a new one, keeping MinScanTime the smallest.
 * RemoveInterval counts one tag down, drops an interval at zero and either rebuilds MinScanTime or
 * removes the device when none of its parameters has intervals left. Removals swap in the last
 * element, so order is not kept and pointers from Find go stale after any add or remove.
 */
#include "west/WestDeviceTable.h"

#include <algorithm>

namespace korvinta {
namespace {

// A device is in use while any of its parameters has at least one interval.
bool InUse(const TWestDevice& device) {
    return std::any_of(device.Registers.begin(), device.Registers.end(),
                       [](const TWestRegister& reg) { return !reg.ScanTimes.empty(); });
}

// Each interval appears once per parameter, since AddInterval counts up an existing entry, so at
// most one entry matches.
std::vector<TScanTime>::iterator FindInterval(TWestRegister& reg, std::int32_t interval) {
    return std::find_if(reg.ScanTimes.begin(), reg.ScanTimes.end(),
                        [interval](const TScanTime& time) { return time.Interval == interval; });
}

} // namespace

TWestDevice* TWestDeviceTable::Find(std::int32_t address) {
    const auto found = std::find_if(devices_.begin(), devices_.end(),
                                    [address](const auto& d) { return d.Address == address; });
    return found == devices_.end() ? nullptr : &*found;
}

void TWestDeviceTable::AddInterval(std::uint8_t address, std::int32_t index,
                                   std::int32_t interval) {
    TWestDevice* device = Find(address);
    if (device == nullptr) {
        device = &devices_.emplace_back();
        device->Address = address;
    }
    // index is not checked here; callers keep it within 0 to 27, the size of the register array.
    TWestRegister& reg = device->Registers[static_cast<std::size_t>(index)];
    if (const auto found = FindInterval(reg, interval); found != reg.ScanTimes.end()) {
        ++found->TagCount;
    } else {
        reg.ScanTimes.push_back({interval, 1});
        // The first interval must replace the starting minimum, which std::min below would keep: a
        // fresh register has MinScanTime 0, and adding 500 ms must give 500, not 0.
        if (reg.ScanTimes.size() == 1) {
            reg.MinScanTime = interval;
        }
    }
    reg.MinScanTime = std::min(reg.MinScanTime, interval);
}

void TWestDeviceTable::RemoveInterval(std::uint8_t address, std::int32_t index,
                                      std::int32_t interval) {
    TWestDevice* device = Find(address);
    if (device == nullptr) {
        return;
    }
    TWestRegister& reg = device->Registers[static_cast<std::size_t>(index)];
    const auto found = FindInterval(reg, interval);
    if (found == reg.ScanTimes.end()) {
        return;
    }
    // At zero tags the entry is overwritten by the last one and the last popped.
    if (--found->TagCount == 0) {
        *found = reg.ScanTimes.back();
        reg.ScanTimes.pop_back();
    }
    // Without this register's entries the minimum stays NoScanTime; a device with no intervals on
    // any parameter is removed instead.
    if (InUse(*device)) {
        reg.MinScanTime = NoScanTime;
        for (const TScanTime& time : reg.ScanTimes) {
            reg.MinScanTime = std::min(reg.MinScanTime, time.Interval);
        }
    } else {
        // The last device takes its place.
        if (device != &devices_.back()) {
            *device = std::move(devices_.back());
        }
        devices_.pop_back();
    }
}

} // namespace korvinta
