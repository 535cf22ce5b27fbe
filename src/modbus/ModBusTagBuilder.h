#pragma once

#include <functional>

namespace korvinta {

class TModBusDriver;

// A design-time tool that builds tags for a Modbus driver. The tool itself lives outside the
// communication stack; the drivers only hand over to it.
using TModBusTagBuilder = std::function<void(TModBusDriver& driver)>;

// Registers the tool for the whole Modbus driver family, once per process. A second registration
// raises "A Tag Builder editor for Modbus RTU/TCP protocol family was already assigned.".
void RegisterModBusTagBuilder(TModBusTagBuilder tool);
// The registered tool; empty while none is.
TModBusTagBuilder ModBusTagBuilder();

} // namespace korvinta
