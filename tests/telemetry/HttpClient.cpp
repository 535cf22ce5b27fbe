/*
 * Speaks raw HTTP over one TCP connection for tests and hands text to promtool. HttpExchange
 * connects, sends the request bytes unchanged in one send, then gathers every byte until the peer
 * closes, polling against one deadline. Parse then splits the gathered reply into status, header
 * block and body. HttpGet only builds an HTTP/1.0 request, so the server closes after answering
 * and the read loop ends. PromtoolCheckMetrics writes text to promtool's input and collects its
 * output, exit status and error file.
 */
#include "telemetry/HttpClient.h"

#include "platform/FileText.h"
#include "platform/TempFolder.h"
#include "sim/ChildProcess.h"

#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvinta::test {
namespace {

using Clock = std::chrono::steady_clock;

// Closes the socket on every return path of HttpExchange; -1 marks that there is no socket.
struct FdCloser {
    int Fd = -1;
    ~FdCloser() {
        if (Fd >= 0) {
            ::close(Fd);
        }
    }
};

int Connect(const std::string& host, unsigned port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the first resolved address is tried; with AF_UNSPEC it may be IPv4 or IPv6, so "::1"
    // works as a host.
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return -1;
    }
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        ::close(fd);
        freeaddrinfo(found);
        return -1;
    }
    freeaddrinfo(found);
    return fd;
}

std::optional<HttpResponse> Parse(const std::string& reply) {
    const std::size_t lineEnd = reply.find("\r\n");
    // lineEnd < 12 rejects a status line too short to hold a three-digit code: "HTTP/1.0 200" is
    // exactly 12 characters, with the code at offsets 9 to 11.
    if (!reply.starts_with("HTTP/1.") || lineEnd == std::string::npos || lineEnd < 12) {
        return std::nullopt;
    }
    HttpResponse response;
    response.Status = std::stoi(reply.substr(9, 3));
    const std::size_t headersEnd = reply.find("\r\n\r\n");
    // Headers run from after the status line to the blank line, or to the end when no blank line
    // came. For "HTTP/1.0 200 OK\r\nA: b\r\n\r\nx", lineEnd is 15 and headersEnd is 21, so Headers
    // is the 4 characters "A: b" and Body is "x".
    response.Headers =
        reply.substr(lineEnd + 2, headersEnd == std::string::npos ? std::string::npos
                                                                  : headersEnd - lineEnd - 2);
    if (headersEnd != std::string::npos) {
        response.Body = reply.substr(headersEnd + 4);
    }
    return response;
}

} // namespace

std::optional<HttpResponse> HttpExchange(const std::string& host, unsigned port,
                                         const std::string& request,
                                         std::chrono::milliseconds timeout) {
    // One deadline bounds all the waits for reply data together, not each wait separately.
    const auto deadline = Clock::now() + timeout;
    FdCloser socket{Connect(host, port)};
    if (socket.Fd < 0 || ::send(socket.Fd, request.data(), request.size(), MSG_NOSIGNAL) !=
                             static_cast<ssize_t>(request.size())) {
        return std::nullopt;
    }
    std::string reply;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{socket.Fd, POLLIN, 0};
        // A timeout or a poll error drops any partial reply. Less than 1 ms left truncates to 0,
        // which also gives up.
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t got = ::recv(socket.Fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break; // closed; or reset by a server that answered at once and closed
        }
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    return Parse(reply);
}

std::optional<HttpResponse> HttpGet(const std::string& host, unsigned port,
                                    const std::string& target, std::chrono::milliseconds timeout) {
    return HttpExchange(host, port, "GET " + target + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n",
                        timeout);
}

PromtoolResult PromtoolCheckMetrics(const std::string& text) {
    TempFolder folder;
    const std::string said = (folder.Path() / "promtool.err").string();
    ChildProcess promtool;
    PromtoolResult result;
    // A failed spawn returns Status -1 and an empty Output.
    if (!promtool.Spawn({"/usr/bin/promtool", "check", "metrics"}, said)) {
        return result;
    }
    // The text goes in whole lines; its own last newline ends the last one.
    std::string body = text;
    if (body.ends_with('\n')) {
        body.pop_back();
    }
    promtool.WriteLine(body);
    // Closing its input gives promtool end of input; without it promtool would keep reading and
    // ReadAll would wait out its 30 s.
    promtool.CloseInput();
    result.Output = promtool.ReadAll(std::chrono::seconds(30));
    result.Status = promtool.Wait(std::chrono::seconds(30)).value_or(-1);
    // The error file, filled while promtool ran, is appended after its standard output, so an
    // empty Output means it printed nothing on either.
    result.Output += ReadFileText(said);
    return result;
}

} // namespace korvinta::test
