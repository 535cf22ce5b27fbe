#pragma once

#include "sim/ChildProcess.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>

namespace korvinta::test {

// A real Prometheus for tests: its own configuration that scrapes one target every second, its
// own storage, on a loopback port picked free. Killed and reaped at destruction.
class PrometheusProcess {
public:
    static constexpr const char* Binary = "/usr/bin/prometheus";

    // Writes the configuration and storage into `folder`, starts Prometheus scraping
    // http://`target`/metrics (HOST:PORT) and waits until it says it is ready; false when it did
    // not get ready in time.
    bool Start(const std::filesystem::path& folder, const std::string& target,
               std::chrono::milliseconds timeout = std::chrono::seconds(60));
    unsigned Port() const { return port_; }

    // The "result" of an instant query through the HTTP API; null when the query failed.
    nlohmann::json Query(const std::string& expression);

    // What it logged.
    std::string Log() const;

private:
    ChildProcess process_;
    std::filesystem::path log_;
    unsigned port_ = 0;
};

} // namespace korvinta::test
