/*
 * Holds every controller register in a map keyed by address; the constructor creates every key,
 * and a key's presence is what IsMapped reports. The master reaches the map through Write, the
 * command channel through Set, and time through AdvanceTo, which runs Tick once for each whole
 * simulated minute. Tick counts running time, moves the rotation at the end of each period and
 * drifts both temperatures every fifth minute. Every path that changes registers ends with Update,
 * which recomputes each unit's state from the connected count, held units, active_ and Hot.
 */
#include "sim/ControllerModel.h"

#include <algorithm>

namespace korvinta {

namespace {

constexpr std::uint16_t RegConditioners = 8;
constexpr std::uint16_t RegLimit = 10;
constexpr std::uint16_t Reg11 = 11;
constexpr std::uint16_t RegPeriod = 14;
constexpr std::uint16_t RegInternal = 40;
constexpr std::uint16_t RegExternal = 41;
constexpr std::uint16_t Reg43 = 43;
constexpr std::uint16_t RegFirmware = 44;
constexpr std::uint16_t RegSensorMode = 45;

// Offsets within an air conditioner's block.
constexpr int OffState = 0;
constexpr int OffMode = 1;
constexpr int OffFanSpeed = 2;
constexpr int OffSetTemperature = 3;
constexpr int OffErrorCode = 4;
constexpr int OffAddress = 5;
constexpr int OffErrorStyle = 6;
constexpr int OffRunningHigh = 7;
constexpr int OffRunningLow = 8;

constexpr std::uint16_t StateOff = 0;
constexpr std::uint16_t StateOn = 1;
constexpr std::uint16_t StateNotConnected = 255;

constexpr int DriftEveryMinutes = 5;
constexpr int DriftRange = 2;
constexpr std::int64_t MillisecondsPerMinute = 60000;

struct UnitSetting {
    std::uint16_t mode;
    std::uint16_t fanSpeed;
    std::uint16_t setTemperature; // BCD
    std::uint32_t runningTime;    // minutes
};

// Plausible settings; unit 3 has run long enough to need the high half of its running time.
constexpr std::array<UnitSetting, ControllerModel::UnitCount> Units{{
    {136, 2, 0x22, 12345},
    {136, 4, 0x23, 9876},
    {145, 128, 0x24, 70123},
    {132, 1, 0x21, 4321},
    {130, 2, 0x24, 2500},
    {129, 1, 0x25, 1800},
    {136, 128, 0x20, 600},
    {136, 2, 0x22, 300},
    {146, 4, 0x23, 0},
}};

} // namespace

// The random generator gets a fixed seed, so the drift repeats from run to run. The starting
// external reading of 24 is below the limit of 25, so the controller starts not hot.
ControllerModel::ControllerModel(int conditioners)
    : internalCentre_(22), externalCentre_(24), drift_(20240601) {
    registers_[RegConditioners] = static_cast<std::uint16_t>(conditioners);
    registers_[RegLimit] = 25;
    registers_[Reg11] = 0;
    registers_[RegPeriod] = 60;
    registers_[RegInternal] = static_cast<std::uint16_t>(internalCentre_);
    registers_[RegExternal] = static_cast<std::uint16_t>(externalCentre_);
    registers_[Reg43] = 0;
    registers_[RegFirmware] = 0x0102;
    registers_[RegSensorMode] = 0;
    // Each unit's block is filled with the same layout, with the unit number in its address slot
    // and every unit starting off.
    for (int unit = 1; unit <= UnitCount; ++unit) {
        const std::uint16_t base = BlockBase(unit);
        const UnitSetting& setting = Units[static_cast<std::size_t>(unit - 1)];
        registers_[static_cast<std::uint16_t>(base + OffState)] = StateOff;
        registers_[static_cast<std::uint16_t>(base + OffMode)] = setting.mode;
        registers_[static_cast<std::uint16_t>(base + OffFanSpeed)] = setting.fanSpeed;
        registers_[static_cast<std::uint16_t>(base + OffSetTemperature)] = setting.setTemperature;
        registers_[static_cast<std::uint16_t>(base + OffErrorCode)] = 0;
        registers_[static_cast<std::uint16_t>(base + OffAddress)] =
            static_cast<std::uint16_t>(unit);
        registers_[static_cast<std::uint16_t>(base + OffErrorStyle)] = 48;
        SetRunningTime(unit, setting.runningTime);
    }
    // Update runs last so that the first connected unit, active_ 0, is switched on.
    Update();
}

// Units 1 to 6 follow each other from 4096 and units 7 to 9 from 8192, 9 registers apart. Unit 6
// starts at 4141 and unit 9 at 8210.
std::uint16_t ControllerModel::BlockBase(int unit) {
    return unit <= 6 ? static_cast<std::uint16_t>(4096 + 9 * (unit - 1))
                     : static_cast<std::uint16_t>(8192 + 9 * (unit - 7));
}

bool ControllerModel::IsMapped(std::uint16_t address) const {
    return registers_.contains(address);
}

std::optional<std::uint16_t> ControllerModel::Register(std::uint16_t address) const {
    const auto found = registers_.find(address);
    if (found == registers_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Only the limit, 20 to 40, and the period, 10 to 1430 in steps of 10, accept writes. A period of
// 65 gives woOutOfRange, and any other address gives woNotWritable even when it is mapped. Update
// runs afterwards, because a lower limit can switch every connected unit on at once.
ControllerModel::WriteOutcome ControllerModel::Write(std::uint16_t address, std::uint16_t value) {
    if (address == RegLimit) {
        if (value < 20 || value > 40) {
            return woOutOfRange;
        }
    } else if (address == RegPeriod) {
        if (value < 10 || value > 1430 || value % 10 != 0) {
            return woOutOfRange;
        }
    } else {
        return woNotWritable;
    }
    registers_[address] = value;
    Update();
    return woOk;
}

// The value is stored unchecked. Setting a temperature also moves its drift centre, so the drift
// stays around the new value. Setting a unit's state to anything but off or on holds the unit.
// Setting off or on releases it, and Update then replaces that value with whatever the rotation
// gives.
bool ControllerModel::Set(std::uint16_t address, std::uint16_t value) {
    if (!IsMapped(address)) {
        return false;
    }
    registers_[address] = value;
    if (address == RegInternal) {
        internalCentre_ = static_cast<std::int16_t>(value);
    } else if (address == RegExternal) {
        externalCentre_ = static_cast<std::int16_t>(value);
    }
    for (int index = 0; index < UnitCount; ++index) {
        if (address == BlockBase(index + 1) + OffState) {
            held_[static_cast<std::size_t>(index)] = value != StateOff && value != StateOn;
        }
    }
    Update();
    return true;
}

void ControllerModel::AdvanceTo(std::int64_t simMilliseconds) {
    // Partial minutes are ignored: 179999 ms is 2 minutes. Because minutesDone_ only grows, an
    // earlier time does nothing.
    const std::int64_t minutes = simMilliseconds / MillisecondsPerMinute;
    while (minutesDone_ < minutes) {
        ++minutesDone_;
        Tick();
    }
}

std::uint32_t ControllerModel::RunningTime(int unit) const {
    const std::uint16_t base = BlockBase(unit);
    // Unit 3 starts with 1 in the high half and 4587 in the low half, which is 65536 + 4587 =
    // 70123 minutes.
    return (static_cast<std::uint32_t>(registers_.at(base + OffRunningHigh)) << 16) |
           registers_.at(base + OffRunningLow);
}

void ControllerModel::Tick() {
    // The minute that just passed counts for every unit that ran through it.
    for (int index = 0; index < UnitCount; ++index) {
        // Running time is counted from the states before this minute's rotation changes them.
        if (registers_[BlockBase(index + 1) + OffState] == StateOn) {
            SetRunningTime(index + 1, RunningTime(index + 1) + 1);
        }
    }
    // A period of 0 would never end; the controller treats it as one minute.
    const int period = std::max<int>(1, Signed(RegPeriod));
    // With a period of 60, the rotation moves on every 60th tick.
    if (++minutesInPeriod_ >= period) {
        minutesInPeriod_ = 0;
        Rotate();
    }
    // Drift happens on minutes 5, 10, 15 and so on of simulated time.
    if (minutesDone_ % DriftEveryMinutes == 0) {
        Drift();
    }
    Update();
}

void ControllerModel::Drift() {
    // Each step moves the reading by -1, 0 or +1 and keeps it within 2 of its centre. With centre
    // 22, a reading of 24 can only become 23 or stay at 24.
    const auto step = [this](std::uint16_t address, std::int16_t centre) {
        std::uniform_int_distribution<int> change(-1, 1);
        const int next =
            std::clamp(Signed(address) + change(drift_), centre - DriftRange, centre + DriftRange);
        registers_[address] = static_cast<std::uint16_t>(next);
    };
    step(RegInternal, internalCentre_);
    step(RegExternal, externalCentre_);
}

void ControllerModel::Rotate() {
    for (int step = 1; step <= UnitCount; ++step) {
        // The search starts after active_ and wraps around. With 3 connected units, active 2 moves
        // to 0. When no unit is controlled, active_ stays as it was.
        const int candidate = (active_ + step) % UnitCount;
        if (Controlled(candidate)) {
            active_ = candidate;
            return;
        }
    }
}

// Brings the unit states in line with the count, the rotation and the temperature.
void ControllerModel::Update() {
    // When the active unit stops being controlled, for example because the count dropped or the
    // unit was held, the rotation moves on first.
    if (!Controlled(active_)) {
        Rotate();
    }
    const bool hot = Hot();
    for (int index = 0; index < UnitCount; ++index) {
        if (held_[static_cast<std::size_t>(index)]) {
            continue;
        }
        std::uint16_t state = StateNotConnected;
        if (index < ConnectedUnits()) {
            // While hot, every connected unit that is not held runs. Otherwise only the active one
            // runs. Units beyond the connected count read 255.
            state = (hot || (index == active_ && Controlled(index))) ? StateOn : StateOff;
        }
        registers_[BlockBase(index + 1) + OffState] = state;
    }
}

bool ControllerModel::Controlled(int index) const {
    return index < ConnectedUnits() && !held_[static_cast<std::size_t>(index)];
}

int ControllerModel::ConnectedUnits() const {
    // The count register is unsigned, so a large or negative set value is clamped to 9 units.
    return std::min<int>(registers_.at(RegConditioners), UnitCount);
}

bool ControllerModel::Hot() const {
    // Sensor mode 2 selects the internal sensor and any other value the external one. The
    // comparison is signed, so readings below zero compare correctly.
    const std::uint16_t sensor = registers_.at(RegSensorMode) == 2 ? RegInternal : RegExternal;
    return Signed(sensor) > Signed(RegLimit);
}

std::int16_t ControllerModel::Signed(std::uint16_t address) const {
    return static_cast<std::int16_t>(registers_.at(address));
}

void ControllerModel::SetRunningTime(int unit, std::uint32_t minutes) {
    // The running time is split into two 16-bit halves, high half first.
    const std::uint16_t base = BlockBase(unit);
    registers_[static_cast<std::uint16_t>(base + OffRunningHigh)] =
        static_cast<std::uint16_t>(minutes >> 16);
    registers_[static_cast<std::uint16_t>(base + OffRunningLow)] =
        static_cast<std::uint16_t>(minutes & 0xFFFF);
}

} // namespace korvinta
