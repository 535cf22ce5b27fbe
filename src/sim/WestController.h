#pragma once

#include "sim/WestValue.h"

#include <array>
#include <optional>
#include <random>

namespace korvinta {

// A West 6100-style process controller: 28 parameters named by one character each, the process
// variable drifting slowly around where it was set. New values are sent first and take effect
// when executed.
class WestController {
public:
    static constexpr std::size_t ParameterCount = 28;
    static constexpr std::size_t ProcessVariable = 1;

    WestController();

    // Index of the parameter with this identifier, or nothing.
    static std::optional<std::size_t> IndexOf(char identifier);

    const WestValue& Parameter(std::size_t index) const;
    void SetParameter(std::size_t index, const WestValue& value);

    // Accepts a value to be executed later; false for a read-only parameter.
    bool Send(std::size_t index, const WestValue& value);
    // Applies the value sent last; false when none is waiting.
    bool Execute(std::size_t index);

    void AdvanceTo(std::int64_t simMilliseconds);

private:
    std::array<WestValue, ParameterCount> parameters_;
    std::array<std::optional<WestValue>, ParameterCount> sent_;
    WestValue centre_;
    std::int64_t minutesDone_ = 0;
    std::minstd_rand drift_;
};

} // namespace korvinta
