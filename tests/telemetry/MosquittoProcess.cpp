#include "telemetry/MosquittoProcess.h"

#include "sim/LoopbackPort.h"

#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* Subscribe = "/usr/bin/mosquitto_sub";
constexpr const char* Publish = "/usr/bin/mosquitto_pub";

std::string AccountName() {
    const passwd* account = ::getpwuid(::geteuid());
    return account != nullptr ? account->pw_name : "root";
}

bool Ran(const std::vector<std::string>& argv) {
    ChildProcess child;
    return child.Spawn(argv, "/dev/null") && child.Wait(10s) == 0;
}

} // namespace

MosquittoProcess::MosquittoProcess(std::filesystem::path folder,
                                   std::optional<std::pair<std::string, std::string>> login)
    : folder_(std::move(folder)), login_(std::move(login)) {}

bool MosquittoProcess::Start() {
    if (port_ == 0) {
        port_ = FreeLoopbackPort();
    }
    const std::filesystem::path config = folder_ / "mosquitto.conf";
    {
        std::ofstream file(config);
        file << "listener " << port_ << " 127.0.0.1\n"
             << "persistence true\n"
             << "persistence_location " << folder_.string() << "/\n"
             << "log_dest stderr\n"
             // Started as root it would switch to its own account, which may not write here.
             << "user " << AccountName() << "\n";
        if (login_) {
            file << "allow_anonymous false\npassword_file " << (folder_ / "passwords").string()
                 << "\n";
        } else {
            file << "allow_anonymous true\n";
        }
    }
    if (login_ && !Ran({"/usr/bin/mosquitto_passwd", "-c", "-b", (folder_ / "passwords").string(),
                        login_->first, login_->second})) {
        return false;
    }
    if (!process_.Spawn({Binary, "-c", config.string()}, (folder_ / "mosquitto.log").string())) {
        return false;
    }
    const Clock::time_point deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
        if (LoopbackAccepts(port_)) {
            return true;
        }
        if (process_.Wait(20ms)) {
            return false;
        }
    }
    return false;
}

bool MosquittoProcess::Stop() {
    return process_.Signal(SIGTERM) && process_.Wait(10s).has_value();
}

bool MqttSubscriber::Start(unsigned port, const std::vector<std::string>& topics,
                           const std::string& client) {
    std::vector<std::string> argv = {Subscribe, "-h", "127.0.0.1", "-p", std::to_string(port),
                                     "-q",      "1",  "-v"};
    if (!client.empty()) {
        argv.insert(argv.end(), {"-c", "-i", client});
    }
    for (const std::string& topic : topics) {
        argv.insert(argv.end(), {"-t", topic});
    }
    return process_.Spawn(argv, "/dev/null");
}

std::optional<std::pair<std::string, std::string>>
MqttSubscriber::Next(std::chrono::milliseconds timeout) {
    const std::optional<std::string> line = process_.ReadLine(timeout);
    if (!line) {
        return std::nullopt;
    }
    const std::size_t space = line->find(' ');
    if (space == std::string::npos) {
        return std::pair(*line, std::string());
    }
    return std::pair(line->substr(0, space), line->substr(space + 1));
}

bool MqttPublish(unsigned port, const std::string& topic, const std::string& payload, bool retain) {
    std::vector<std::string> argv = {Publish, "-h", "127.0.0.1", "-p",  std::to_string(port),
                                     "-q",    "1",  "-t",        topic, "-m",
                                     payload};
    if (retain) {
        argv.push_back("-r");
    }
    return Ran(argv);
}

std::optional<std::string> MqttRetained(unsigned port, const std::string& topic) {
    ChildProcess child;
    if (!child.Spawn({Subscribe, "-h", "127.0.0.1", "-p", std::to_string(port), "-t", topic, "-C",
                      "1", "-W", "5", "--retained-only"},
                     "/dev/null")) {
        return std::nullopt;
    }
    std::optional<std::string> line = child.ReadLine(6s);
    child.Wait(6s);
    return line;
}

} // namespace korvinta::test
