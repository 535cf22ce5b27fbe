#pragma once

#include "app/NetworkLink.h"
#include "ports/SerialTypes.h"
#include "telemetry/BrokerAddress.h"
#include "telemetry/ListenAddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvinta {

// One --write REGISTER=VALUE.
struct RegisterWrite {
    std::uint16_t Register = 0;
    std::int32_t Value = 0;

    bool operator==(const RegisterWrite&) const = default;
};

// The command line of korvinta-poll.
struct PollOptions {
    std::string Port;
    std::optional<TNetworkLink> Network; // Port named a network link
    TSerialBaudRate BaudRate = br9600;
    TSerialDataBits DataBits = db8;
    TSerialStopBits StopBits = sb1;
    std::uint32_t Address = 1;
    std::uint8_t CommunicationMode = 0; // 0 Modbus RTU, 1 West ASCII
    std::uint32_t ReadFunction = 3;
    std::int32_t Period = 20;          // seconds
    std::uint64_t Cycles = 0;          // handed-over cycles before it stops; 0: until a signal
    std::int32_t WriteReadDelay = 200; // ms
    std::uint16_t AlarmMode = 1023;
    std::vector<RegisterWrite> Writes; // in the order given
    bool Help = false;

    // Dispatch: the site's name (in topics and labels) and its store, what goes to the MQTT
    // broker, and where the Prometheus endpoint listens.
    std::string Site;
    std::optional<TListenAddress> Metrics;
    std::string Store; // the journal store with the outbox; empty: the default for the site
    std::optional<TBrokerAddress> Mqtt;
    std::string MqttCa;
    std::string MqttUser;
    std::string MqttPasswordFile;
    bool HaDiscovery = false;
    bool MqttWrites = false;
    std::int32_t OutboxDays = 7;

    // Raises std::invalid_argument with a message for the user.
    static PollOptions Parse(const std::vector<std::string>& arguments);
    static const char* Usage();
};

} // namespace korvinta
