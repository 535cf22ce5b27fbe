#include "sim/SimProcess.h"

#include <csignal>
#include <sstream>

namespace korvinta::test {

std::string SimProcess::Binary() {
    return KORVINTA_SIM_BINARY;
}

bool SimProcess::Start(const std::vector<std::string>& arguments, const std::string& stderrPath,
                       std::chrono::milliseconds timeout) {
    std::vector<std::string> argv{Binary()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (!process_.Spawn(argv, stderrPath)) {
        return false;
    }
    const std::optional<std::string> line = process_.ReadLine(timeout);
    if (!line) {
        return false;
    }
    std::istringstream words(*line);
    std::string ready;
    words >> ready >> ptsPath_ >> linkPath_;
    // "ready listen HOST:PORT" over TCP, "ready PTS LINK" on a pseudo-terminal.
    if (ptsPath_ == "listen") {
        const std::size_t colon = linkPath_.rfind(':');
        if (colon == std::string::npos) {
            return false;
        }
        listenHost_ = linkPath_.substr(0, colon);
        if (listenHost_.starts_with('[')) {
            listenHost_ = listenHost_.substr(1, listenHost_.size() - 2);
        }
        listenPort_ = static_cast<unsigned>(std::stoul(linkPath_.substr(colon + 1)));
    }
    return ready == "ready" && !ptsPath_.empty() && !linkPath_.empty();
}

std::string SimProcess::Command(const std::string& line, std::chrono::milliseconds timeout) {
    if (!process_.WriteLine(line)) {
        return {};
    }
    return process_.ReadLine(timeout).value_or(std::string());
}

std::optional<int> SimProcess::Stop(std::chrono::milliseconds timeout) {
    process_.Signal(SIGTERM);
    return process_.Wait(timeout);
}

} // namespace korvinta::test
