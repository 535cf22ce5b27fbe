#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace korvinta::test {

// The master's end of a serial line for tests: opens a terminal (the simulator's link) in raw
// mode, or connects to a TCP address, and exchanges bytes with bounded waits.
class LineClient {
public:
    using Bytes = std::vector<std::uint8_t>;
    struct TcpAddress {
        std::string host; // numeric
        unsigned port;
    };

    explicit LineClient(const std::string& path);
    explicit LineClient(const TcpAddress& address);
    ~LineClient();
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Sets the line's speed as a master program does (a termios speed code such as B19200).
    bool SetSpeed(unsigned speedCode);
    bool Write(const Bytes& bytes);
    bool Write(const std::string& text) { return Write(Bytes(text.begin(), text.end())); }
    // Up to `count` bytes; fewer when the time ran out.
    Bytes Read(std::size_t count, std::chrono::milliseconds timeout);
    // Whatever arrives until the line has been quiet for `quiet`.
    Bytes ReadUntilQuiet(std::chrono::milliseconds quiet);
    // Writes a Modbus request frame given without its CRC and reads `replyLength` bytes.
    Bytes Transact(Bytes frame, std::size_t replyLength,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

private:
    int fd_ = -1;
};

} // namespace korvinta::test
