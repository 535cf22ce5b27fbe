#include "sim/WestController.h"

#include <algorithm>
#include <string_view>

namespace korvinta {

namespace {

constexpr std::string_view Identifiers = "SMWLGHQmBNO[\\^ATCEDIJFKPUvVZ";
constexpr int DriftRange = 10; // in the last digit
constexpr std::int64_t MillisecondsPerMinute = 60000;

WestValue Value(int digits, int decimals, bool negative = false) {
    return {true, negative, static_cast<std::uint16_t>(digits),
            static_cast<std::uint8_t>(decimals)};
}

} // namespace

WestController::WestController()
    : parameters_{
          Value(250, 1),  // set point 25.0
          Value(246, 1),  // process variable 24.6
          Value(35, 0),   // power output 35 %
          Value(0, 0),    // status
          Value(1000, 1), // scale range max 100.0
          Value(0, 1),    // scale range min 0.0
          Value(1, 0),    // scale range decimal point
          Value(20, 1),   // input filter 2.0 s
          Value(100, 0),  // output 1 power limit
          Value(320, 1),  // output 1 cycle time 32.0 s
          Value(320, 1),  // output 2 cycle time 32.0 s
          Value(1000, 1), // recorder scale max
          Value(0, 1),    // recorder scale min
          Value(0, 0),    // set point ramp rate
          Value(1000, 1), // set point high limit
          Value(0, 1),    // set point low limit
          Value(300, 1),  // alarm 1
          Value(100, 1),  // alarm 2
          Value(115, 2),  // rate 1.15
          Value(500, 2),  // reset 5.00
          Value(25, 0),   // manual reset
          Value(5, 1),    // on/off differential 0.5
          Value(0, 0),    // overlap/deadband
          Value(100, 1),  // proportional band 1
          Value(100, 1),  // proportional band 2
          Value(0, 1),    // PV offset
          Value(4, 1, true), // arithmetic deviation -0.4
          Value(0, 0),       // arithmetic deviation, whole units
      },
      centre_(parameters_[ProcessVariable]), drift_(20240601) {}

std::optional<std::size_t> WestController::IndexOf(char identifier) {
    const std::size_t index = Identifiers.find(identifier);
    if (index == std::string_view::npos) {
        return std::nullopt;
    }
    return index;
}

const WestValue& WestController::Parameter(std::size_t index) const {
    return parameters_.at(index);
}

void WestController::SetParameter(std::size_t index, const WestValue& value) {
    parameters_.at(index) = value;
    if (index == ProcessVariable) {
        centre_ = value;
    }
}

bool WestController::Send(std::size_t index, const WestValue& value) {
    if (index == ProcessVariable) {
        return false;
    }
    sent_.at(index) = value;
    return true;
}

bool WestController::Execute(std::size_t index) {
    std::optional<WestValue>& sent = sent_.at(index);
    if (!sent) {
        return false;
    }
    parameters_[index] = *sent;
    sent.reset();
    return true;
}

void WestController::AdvanceTo(std::int64_t simMilliseconds) {
    const std::int64_t minutes = simMilliseconds / MillisecondsPerMinute;
    while (minutesDone_ < minutes) {
        ++minutesDone_;
        WestValue& pv = parameters_[ProcessVariable];
        if (!pv.present || !centre_.present) {
            continue;
        }
        // Signed value in units of the last digit, kept within reach of four digits.
        const int centre = centre_.negative ? -centre_.digits : centre_.digits;
        const int current = pv.negative ? -pv.digits : pv.digits;
        std::uniform_int_distribution<int> change(-1, 1);
        const int next = std::clamp(current + change(drift_), std::max(centre - DriftRange, -9999),
                                    std::min(centre + DriftRange, 9999));
        pv.negative = next < 0;
        pv.digits = static_cast<std::uint16_t>(next < 0 ? -next : next);
    }
}

} // namespace korvinta
