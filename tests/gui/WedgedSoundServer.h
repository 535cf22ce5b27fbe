#pragma once

// A sound server that takes connections and never answers, as a wedged PulseAudio or PipeWire
// server does: a Unix socket in a temporary folder that listens and never reads. For
// PULSE_SERVER.

#include "platform/TempFolder.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace korvinta::test {

class TWedgedSoundServer {
public:
    // Listens at once on `socket`, by default one in a temporary folder of its own; Failure()
    // tells when it could not. Its end closes every connection and removes the socket.
    explicit TWedgedSoundServer(std::filesystem::path socket = {});
    ~TWedgedSoundServer();
    TWedgedSoundServer(const TWedgedSoundServer&) = delete;
    TWedgedSoundServer& operator=(const TWedgedSoundServer&) = delete;

    // Empty when listening; otherwise the system's reason.
    const std::string& Failure() const { return failure_; }
    // "unix:<socket>"
    std::string Address() const;
    // Takes the connections that wait and keeps them open; how many it holds.
    std::size_t Connections();

private:
    TempFolder folder_;
    std::filesystem::path socket_;
    int listener_ = -1;
    std::vector<int> connections_;
    std::string failure_;
};

} // namespace korvinta::test
