#pragma once

#include "ports/CommPort.h"
#include "ports/ConnectAbort.h"
#include "ports/SerialTimeouts.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace korvinta {

// A TCP connection to a device or a serial-to-Ethernet gateway, on the same port core as the
// serial line: the same commands, the same reply time limits (from Timeout), the same events.
//
// Host is a name, an IPv4 address or an IPv6 address (bare or in brackets: "[::1]"); TCPPort is
// 1..65535. Name resolution and connecting run on the port's own connection thread, never on the
// caller's: SetActive(true) hands them over and waits at most ConnectTimeout ms for the outcome
// (false, with the system's reason in LastOSErrorNumber/LastOSErrorMessage, when there is no
// connection by then; a name that does not resolve keeps the resolver's text).
//
// Once open the port stays active until it is closed. A connection that breaks (the peer closed
// it, reset it, or keep-alive found it dead) is reported as a lost port: LastOSErrorNumber keeps
// the reason, Connected() turns false, OnCommPortDisconnected is raised (drivers: the
// disconnected notice). The connection thread then connects again after pauses of 1, 2, 4 … up
// to 30 s; once it is back LastOSErrorNumber is 0 again and OnCommPortOpened is raised (drivers:
// the opened notice). Commands while the connection is lost fail at once with iorPortError.
//
// Input that arrives between commands (a reply that came too late) is discarded before a
// command writes, so it is never taken for the next reply.
//
// Threads: any thread may run commands (the core serialises them); properties are set while the
// port is closed. Release it through TFree: the destruction stops the connection thread.
class TTCPPortDriver : public TCommPortDriver {
public:
    static constexpr std::uint16_t DefaultTCPPort = 502;
    static constexpr std::int32_t DefaultConnectTimeout = 5000;

    explicit TTCPPortDriver(TComponent* owner);
    ~TTCPPortDriver() override;

    void BeforeDestruction() override;

    std::string Host() const;
    // Stored as given; an address in brackets loses them when connecting.
    void SetHost(const std::string& host);
    std::uint16_t TCPPort() const { return tcpPort_.load(); }
    // 0 is refused ("Invalid TCP port!").
    void SetTCPPort(std::uint16_t port);
    // "host:port", with an IPv6 address in brackets: the link's name in texts.
    std::string Address() const;

    // The reply time limits, as the serial line's.
    std::int32_t Timeout() const { return timeout_.load(); }
    void SetTimeout(std::int32_t value);
    std::int32_t WriteReadDelay() const { return writeReadDelay_.load(); }
    void SetWriteReadDelay(std::int32_t value);
    // The limit of one connection attempt, name resolution included (ms).
    std::int32_t ConnectTimeout() const { return connectTimeout_.load(); }
    void SetConnectTimeout(std::int32_t value);
    // Lets another thread end an open under way: SetActive(true) then fails at once with
    // ECANCELED. None by default.
    std::shared_ptr<TConnectAbort> ConnectAbort() const;
    void SetConnectAbort(std::shared_ptr<TConnectAbort> abort);

    // Open and the connection is there.
    bool Connected() const { return connected_.load(); }

    bool SettingsValid() override;

protected:
    void ReadPacket(TIOPacket& packet) override;
    void WritePacket(TIOPacket& packet) override;
    void WriteReadPause() override;
    bool OpenPort() override;
    bool ClosePort() override;
    void PurgeBuffers() override;

    // For a protocol layered over the stream (RFC 2217). Called on the connection thread with a
    // fresh connection before it counts as made; an errno value refuses it, 0 takes it.
    // Something to read on cancelFd means the port is closing: give up at once.
    virtual int StartSession(int fd, int cancelFd);
    // Turns the bytes received into data in place; returns how many data bytes are left.
    virtual std::uint32_t TakeInput(std::uint8_t* bytes, std::uint32_t count);
    // The bytes that go on the wire for data.
    virtual BYTES WireBytes(const std::uint8_t* data, std::uint32_t count);
    // Sends bytes on the connection within Timeout; false when they did not all go (the
    // connection is reported lost when it failed).
    bool SendRaw(const BYTES& bytes);

private:
    struct TAttempt {
        int Fd = -1;
        int Error = 0;
        std::string Message; // the resolver's text, when it was the resolver that failed
    };

    void ConnectionLoop();
    TAttempt Attempt();
    // Takes a made connection, or keeps why there is none.
    void Settle(TAttempt attempt);
    // The connection broke with errorNumber: closes it and reports the lost port once.
    void ConnectionLost(int errorNumber);
    // Asks the connection thread to end, ending an attempt under way; does not wait.
    void WakeConnectionThread();
    void StopConnectionThread();
    void CloseSocket();
    // Reads what is waiting without blocking; false when the connection is gone.
    bool DrainInput();
    int Socket() const;

    mutable std::mutex settingsLock_;
    std::string host_;
    std::shared_ptr<TConnectAbort> connectAbort_;
    std::atomic<std::uint16_t> tcpPort_{DefaultTCPPort};
    std::atomic<std::int32_t> timeout_{1000};
    std::atomic<std::int32_t> writeReadDelay_{0};
    std::atomic<std::int32_t> connectTimeout_{DefaultConnectTimeout};
    std::atomic<bool> connected_{false};

    // The connection thread and what it shares with commands, under stateLock_.
    mutable std::mutex stateLock_;
    std::condition_variable stateChanged_;
    std::thread connectionThread_;
    int fd_ = -1;
    int wakeFd_ = -1; // an eventfd that ends a connect under way when the port closes
    bool stopping_ = false;
    bool lost_ = false;      // a made connection broke; retries are running
    bool attempted_ = false; // the first attempt has ended
    int attemptError_ = 0;
    std::string attemptMessage_;
    std::chrono::milliseconds retryPause_{0};

    TSerialTimeouts timeouts_; // with the IO lock held
};

} // namespace korvinta
