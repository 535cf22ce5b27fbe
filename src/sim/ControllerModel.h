#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>

namespace korvinta {

// The "СРК" controller behind the register map: its registers and what it does with them over
// time. One connected air conditioner runs at a time and hands over to the next each switching
// period; while the sensor in use reads above the limit, every connected unit runs.
// The register map is written out here on purpose, apart from the program's own, so that the
// simulator checks the poller's addresses instead of sharing its mistakes.
class ControllerModel {
public:
    static constexpr int UnitCount = 9;
    static constexpr int RegistersPerUnit = 9;

    enum WriteOutcome : std::uint8_t { woOk, woNotWritable, woOutOfRange };

    explicit ControllerModel(int conditioners = 3);

    // Base register of air conditioner `unit` (1 to 9).
    static std::uint16_t BlockBase(int unit);
    bool IsMapped(std::uint16_t address) const;
    // The register's value, or nothing when the address is not mapped.
    std::optional<std::uint16_t> Register(std::uint16_t address) const;

    // A write from the master: only the limit temperature and the switching period, in range.
    WriteOutcome Write(std::uint16_t address, std::uint16_t value);
    // Sets any mapped register as it stands (the command channel); false when not mapped.
    bool Set(std::uint16_t address, std::uint16_t value);

    // Runs the controller up to the given simulated time, a minute at a time.
    void AdvanceTo(std::int64_t simMilliseconds);

    // Running time of air conditioner `unit` (1 to 9) in minutes, high half in B+7.
    std::uint32_t RunningTime(int unit) const;

private:
    void Tick();
    void Drift();
    void Rotate();
    void Update();
    bool Controlled(int index) const;
    int ConnectedUnits() const;
    bool Hot() const;
    std::int16_t Signed(std::uint16_t address) const;
    void SetRunningTime(int unit, std::uint32_t minutes);

    std::map<std::uint16_t, std::uint16_t> registers_;
    // Units whose state was set from outside to something the rotation does not give (a fault,
    // no link): the controller leaves them alone until they are set back to off or on.
    std::array<bool, UnitCount> held_{};
    int active_ = 0;
    int minutesInPeriod_ = 0;
    std::int64_t minutesDone_ = 0;
    std::int16_t internalCentre_;
    std::int16_t externalCentre_;
    std::minstd_rand drift_;
};

} // namespace korvinta
