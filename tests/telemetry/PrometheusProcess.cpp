/*
 * Runs a real Prometheus binary as a child process for tests and reads results back over its HTTP
 * API. Start writes a one-target scrape configuration into the given folder and picks a free
 * loopback port. It then spawns the binary with its log in that folder and polls the readiness
 * endpoint. Query and Log use the port and log path that Start stored, so Start must be called
 * first.
 */
#include "telemetry/PrometheusProcess.h"

#include "platform/FileText.h"
#include "sim/Ser2netProcess.h"
#include "telemetry/HttpClient.h"

#include <cstdio>
#include <thread>

namespace korvinta::test {
namespace {

// Percent-encodes every byte except ASCII letters, digits, '_', '-' and '.', so a PromQL
// expression survives as one query parameter; for example "up == 1" becomes "up%20%3D%3D%201".
std::string UrlEncoded(const std::string& text) {
    std::string encoded;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (plain) {
            encoded += c;
        } else {
            // Four bytes hold '%', two hex digits and the terminating NUL. The cast to unsigned
            // char keeps a byte such as 0xD0 from sign-extending into more digits.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            encoded += escaped;
        }
    }
    return encoded;
}

} // namespace

bool PrometheusProcess::Start(const std::filesystem::path& folder, const std::string& target,
                              std::chrono::milliseconds timeout) {
    const std::filesystem::path config = folder / "prometheus.yml";
    WriteFileText(config, "global:\n"
                          "  scrape_interval: 1s\n"
                          "  scrape_timeout: 1s\n"
                          "scrape_configs:\n"
                          "  - job_name: korvinta\n"
                          "    static_configs:\n"
                          "      - targets: ['" +
                              target + "']\n");
    log_ = folder / "prometheus.log";
    // Stored before spawning because both the listen address below and every later Query use it.
    port_ = Ser2netProcess::FreePort();
    if (!process_.Spawn({Binary, "--config.file=" + config.string(),
                         "--storage.tsdb.path=" + (folder / "data").string(),
                         "--web.listen-address=127.0.0.1:" + std::to_string(port_)},
                        log_.string())) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Also stops when the child exits, so a failed start returns false at once instead of after
    // the whole timeout.
    while (std::chrono::steady_clock::now() < deadline && process_.Running()) {
        const auto ready = HttpGet("127.0.0.1", port_, "/-/ready", std::chrono::seconds(2));
        if (ready && ready->Status == 200) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

nlohmann::json PrometheusProcess::Query(const std::string& expression) {
    const auto response =
        HttpGet("127.0.0.1", port_, "/api/v1/query?query=" + UrlEncoded(expression));
    if (!response || response->Status != 200) {
        return nullptr;
    }
    // Parsed without exceptions: a body that is not JSON becomes a discarded value and is answered
    // with null, like a failed query.
    const nlohmann::json answer = nlohmann::json::parse(response->Body, nullptr, false);
    if (answer.is_discarded() || answer.value("status", "") != "success") {
        return nullptr;
    }
    return answer["data"]["result"];
}

std::string PrometheusProcess::Log() const {
    return ReadFileText(log_);
}

} // namespace korvinta::test
