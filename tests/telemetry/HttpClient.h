#pragma once

// A plain HTTP/1.0 client for tests: sends a request as written (so malformed ones too) and reads
// the reply until the server closes. Every wait is bounded.

#include <chrono>
#include <optional>
#include <string>

namespace korvinta::test {

struct HttpResponse {
    int Status = 0;
    std::string Headers; // the header lines as sent, without the status line
    std::string Body;
};

// Nothing when no connection could be made or no complete status line came in time.
std::optional<HttpResponse>
HttpExchange(const std::string& host, unsigned port, const std::string& request,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

// "GET <target> HTTP/1.0".
std::optional<HttpResponse> HttpGet(const std::string& host, unsigned port,
                                    const std::string& target,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs `promtool check metrics` on the text; its exit status and what it said.
struct PromtoolResult {
    int Status = -1;
    std::string Output;
};
PromtoolResult PromtoolCheckMetrics(const std::string& text);

} // namespace korvinta::test
