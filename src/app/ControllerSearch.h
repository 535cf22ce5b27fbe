#pragma once

#include "app/NetworkLink.h"
#include "platform/Thread.h"
#include "ports/SerialTypes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvinta {

class TRegisterLink;

// Where and how a search looks for the controller.
struct TControllerSearchParams {
    std::string PortName;
    // Over TCP/IP: through a transparent gateway the addresses are tried at the gateway's own
    // speed (give one speed); through RFC 2217 every speed is sent to the gateway; over Modbus
    // TCP the addresses are the unit ids.
    std::optional<TNetworkLink> Network;
    std::vector<TSerialBaudRate> BaudRates; // tried in this order
    TSerialDataBits DataBits = db8;
    TSerialParity Parity = spNone;
    TSerialStopBits StopBits = sb1;
    std::uint32_t FirstAddress = 1;
    std::uint32_t LastAddress = 100;
    std::uint32_t ReadFunction = 3;
};

struct TControllerSearchProgress {
    int Done = 0;  // tries made
    int Total = 0; // speeds × addresses
    TSerialBaudRate BaudRate = br9600;
    std::uint32_t Address = 0; // the try under way
};

enum TControllerSearchOutcome : std::uint8_t {
    csRunning,
    csFound,
    csNotFound,
    csCancelled,
    csPortFailed, // the port did not open or could not take a speed
};

struct TControllerSearchResult {
    TControllerSearchOutcome Outcome = csRunning;
    TSerialBaudRate BaudRate = br9600; // csFound
    std::uint32_t Address = 0;         // csFound
    std::int16_t ConditionerCount = 0; // csFound: what register 8 held
    int OSErrorNumber = 0;             // csPortFailed
    std::string OSErrorMessage;        // csPortFailed: the system's reason
};

// Looks for the controller on one serial port: at every speed given and every address of the
// range it reads register 8 (the number of air conditioners) through the same stack the polling
// thread uses, with a reply limit just long enough for the line time at that speed, and stops at
// the first good reply. A silent line is searched through in about a minute; Terminate ends the
// search after the try under way.
//
// Create it with korvinta::Create, Start it, watch Progress from any thread and read Result once
// Finished. Never run one on a port a connection has open: the port is taken exclusively, so
// such a search ends at once with csPortFailed.
class TControllerSearch : public TThread {
public:
    static constexpr std::uint32_t SearchedRegister = 8;

    // Raises Exception when the port's name names no device.
    explicit TControllerSearch(TControllerSearchParams params);
    ~TControllerSearch() override;

    TControllerSearchProgress Progress() const;
    TControllerSearchResult Result() const;

    // How long a try at these line settings waits for a reply: a request and its reply on the
    // wire, and the controller's turnaround.
    static std::chrono::milliseconds ReplyLimit(TSerialBaudRate baudRate, TSerialDataBits dataBits,
                                                TSerialParity parity, TSerialStopBits stopBits);

protected:
    void Execute() override;

private:
    bool UseSpeed(TSerialBaudRate baudRate);
    bool Try(std::uint32_t address);
    void Finish(TControllerSearchResult result);

    const TControllerSearchParams params_;
    // The polling thread's wiring; used by the search thread only while it runs.
    std::unique_ptr<TRegisterLink> link_;

    std::atomic<int> done_{0};
    std::atomic<TSerialBaudRate> baudRate_{br9600};
    std::atomic<std::uint32_t> address_{0};
    mutable std::mutex resultLock_;
    TControllerSearchResult result_;
};

} // namespace korvinta
