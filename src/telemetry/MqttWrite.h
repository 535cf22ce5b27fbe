#pragma once

// A parameter write that arrived over MQTT, checked as the parameter dialog checks what the
// operator chose.

#include "app/ThreadMessage.h"

#include <optional>
#include <string>

namespace korvinta {

struct TMqttWrite {
    std::string Parameter;                 // "period" (minutes) or "limit" (°C)
    std::optional<TThreadMessage> Message; // the register write; nothing when refused
    std::string Refusal;                   // why it was refused, for the operator (Russian)
};

// The write asked for by `payload` (a whole number, blanks around it allowed) for the parameter.
TMqttWrite CheckMqttWrite(const std::string& parameter, const std::string& payload);

} // namespace korvinta
