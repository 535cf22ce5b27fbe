#pragma once

#include "sim/ControllerModel.h"
#include "sim/SlaveDevice.h"

#include <optional>

namespace korvinta {

// The controller's Modbus RTU face: reads of holding and input registers (3, 4) over runs of
// mapped registers, writes of single registers (6), exceptions for everything else.
class ModbusSlave : public SlaveDevice {
public:
    enum ExceptionCode : std::uint8_t {
        ecIllegalFunction = 1,
        ecIllegalAddress = 2,
        ecIllegalValue = 3
    };

    ModbusSlave(std::uint8_t station, int conditioners);

    // `request` is a whole frame whose CRC is known to be right.
    SimBytes Answer(const SimBytes& request) override;
    void Garble(SimBytes& reply) const override;
    // `item` is a register number, `value` its 16-bit value (negative values as two's complement).
    std::string Set(std::string_view item, std::string_view value) override;
    // `item` a register number, `code` an exception code 1 to 255.
    std::string ForceException(std::string_view item, std::string_view code) override;
    void AdvanceTo(std::int64_t simMilliseconds) override;

    ControllerModel& Model() { return model_; }

private:
    SimBytes ReadRegisters(const SimBytes& request) const;
    SimBytes WriteRegister(const SimBytes& request);
    SimBytes Exception(std::uint8_t function, std::uint8_t code) const;
    SimBytes Framed(SimBytes pdu) const;

    std::uint8_t station_;
    ControllerModel model_;
    struct ForcedException {
        std::uint16_t address;
        std::uint8_t code;
    };
    std::optional<ForcedException> forced_;
};

} // namespace korvinta
