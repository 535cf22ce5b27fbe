/*
 * Runs the real mosquitto broker and its command-line clients as child processes for tests.
 * MosquittoProcess::Start writes a fresh configuration, makes the TLS certificates with openssl
 * when first needed, writes the password file, spawns the broker and polls its port. Stop sends
 * SIGTERM and reaps the broker, so a later Start reloads what it saved. MqttSubscriber keeps one
 * mosquitto_sub running and reads its lines, while MqttPublish and MqttRetained each run one
 * client to the end.
 */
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

// The broker's user setting needs an account name; root is used when the effective uid has no
// passwd entry.
std::string AccountName() {
    const passwd* account = ::getpwuid(::geteuid());
    return account != nullptr ? account->pw_name : "root";
}

// True only when the program started and exited with status 0 within 10 s; a timeout yields an
// empty optional, which is not equal to 0.
bool Ran(const std::vector<std::string>& argv) {
    ChildProcess child;
    return child.Spawn(argv, "/dev/null") && child.Wait(10s) == 0;
}

// A certificate authority, one that signed nothing, and a certificate for 127.0.0.1 from the
// first, made with openssl in the folder.
bool MakeCertificates(const std::filesystem::path& folder) {
    const auto file = [&](const char* name) { return (folder / name).string(); };
    const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt",
                                         "ec_paramgen_curve:prime256v1", "-nodes"};
    // Inserts the key options right after "openssl req", giving each request a new unencrypted
    // P-256 EC key.
    const auto request = [&](std::vector<std::string> argv) {
        argv.insert(argv.begin() + 2, ec.begin(), ec.end());
        return Ran(argv);
    };
    { std::ofstream(folder / "server.ext") << "subjectAltName=IP:127.0.0.1\n"; }
    return request({"/usr/bin/openssl", "req", "-x509", "-days", "2", "-subj", "/CN=test CA",
                    "-keyout", file("ca.key"), "-out", file("ca.pem")}) &&
           request({"/usr/bin/openssl", "req", "-x509", "-days", "2", "-subj", "/CN=other CA",
                    "-keyout", file("other-ca.key"), "-out", file("other-ca.pem")}) &&
           request({"/usr/bin/openssl", "req", "-subj", "/CN=127.0.0.1", "-keyout",
                    file("server.key"), "-out", file("server.csr")}) &&
           Ran({"/usr/bin/openssl", "x509", "-req", "-days", "2", "-in", file("server.csr"), "-CA",
                file("ca.pem"), "-CAkey", file("ca.key"), "-CAcreateserial", "-extfile",
                file("server.ext"), "-out", file("server.pem")});
}

} // namespace

MosquittoProcess::MosquittoProcess(std::filesystem::path folder,
                                   std::optional<std::pair<std::string, std::string>> login,
                                   bool tls)
    : folder_(std::move(folder)), login_(std::move(login)), tls_(tls) {}

bool MosquittoProcess::Start() {
    // The port is picked once and kept, so a restart listens where clients and Url() expect.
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
        if (tls_) {
            file << "cafile " << CaFile().string() << "\ncertfile "
                 << (folder_ / "server.pem").string() << "\nkeyfile "
                 << (folder_ / "server.key").string() << "\n";
        }
        if (login_) {
            file << "allow_anonymous false\npassword_file " << (folder_ / "passwords").string()
                 << "\n";
        } else {
            file << "allow_anonymous true\n";
        }
    }
    // Certificates are made only when ca.pem is missing, so a restart keeps the same authority
    // that clients already trust.
    if (tls_ && !std::filesystem::exists(CaFile()) && !MakeCertificates(folder_)) {
        return false;
    }
    // -c creates the password file anew and -b takes the password from the command line.
    if (login_ && !Ran({"/usr/bin/mosquitto_passwd", "-c", "-b", (folder_ / "passwords").string(),
                        login_->first, login_->second})) {
        return false;
    }
    if (!process_.Spawn({Binary, "-c", config.string()}, (folder_ / "mosquitto.log").string())) {
        return false;
    }
    // Polls every 20 ms, with the Wait doubling as the pause: true once the port accepts, false if
    // the broker exits first or 10 s pass.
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
    // False when the signal could not be sent or the broker did not end within 10 s.
    return process_.Signal(SIGTERM) && process_.Wait(10s).has_value();
}

bool MqttSubscriber::Start(unsigned port, const std::vector<std::string>& topics,
                           const std::string& client) {
    // -v prints each message as the topic, a space and the payload; -q 1 subscribes at QoS 1.
    std::vector<std::string> argv = {Subscribe, "-h", "127.0.0.1", "-p", std::to_string(port),
                                     "-q",      "1",  "-v"};
    if (!client.empty()) {
        // -c together with -i asks for a persistent session under that client id.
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
    // Splits at the first space, so any later spaces stay in the payload; a line without a space
    // becomes a topic with an empty payload.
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
    // -C 1 stops after one message, -W 5 after 5 s, and --retained-only skips live messages;
    // without -v the line is the payload alone.
    if (!child.Spawn({Subscribe, "-h", "127.0.0.1", "-p", std::to_string(port), "-t", topic, "-C",
                      "1", "-W", "5", "--retained-only"},
                     "/dev/null")) {
        return std::nullopt;
    }
    // The 6 s read outlasts -W 5, so when no retained message exists the client ends on its own
    // timeout first, and Wait then reaps it.
    std::optional<std::string> line = child.ReadLine(6s);
    child.Wait(6s);
    return line;
}

} // namespace korvinta::test
