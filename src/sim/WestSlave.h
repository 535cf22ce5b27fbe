#pragma once

#include "sim/SlaveDevice.h"
#include "sim/WestController.h"

namespace korvinta {

// The West ASCII face of the simulator: reads, sends and executes single parameters and answers
// the scan table. Replies always use the long form (two address digits).
//
// The scan table comes as the header L, address, ], 2, 0 (four values follow) and then the value
// fields of parameters 0, 1, 2 and 3 in that order, closed by A and *: 6 + 22 bytes.
class WestSlave : public SlaveDevice {
public:
    explicit WestSlave(std::uint8_t address);

    // `request` is a whole request of one of the shapes AsciiFrameSplitter accepts.
    SimBytes Answer(const SimBytes& request) override;
    // Spoils the trailing *.
    void Garble(SimBytes& reply) const override;
    // `item` is a parameter index (0 to 27), `value` decimal text or none.
    std::string Set(std::string_view item, std::string_view value) override;
    // West ASCII has no exceptions: always refused.
    std::string ForceException(std::string_view item, std::string_view code) override;
    void AdvanceTo(std::int64_t simMilliseconds) override;

    WestController& Controller() { return controller_; }

private:
    SimBytes Reply(char identifier, const std::string& field, char verdict) const;
    SimBytes ScanTable() const;

    std::uint8_t address_;
    WestController controller_;
};

} // namespace korvinta
