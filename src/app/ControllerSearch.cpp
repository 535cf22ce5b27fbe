/*
 * Searches speeds and addresses for the controller on its own thread. The constructor builds one
 * register link with no write-read delay and a single read retry, so each try waits only for the
 * limit ReplyLimit computes. Execute sets each speed through UseSpeed and tries each address
 * through Try. It records the outcome once with Finish; other threads may read Progress through
 * the atomics and Result under the lock.
 */
#include "app/ControllerSearch.h"

#include "app/RegisterLink.h"
#include "app/TagRegisterValue.h"
#include "ports/CommPort.h"
#include "ports/ModeString.h"
#include "tags/PLCTagNumber.h"

#include <utility>

namespace korvinta {
namespace {

// Bytes on the wire for one try: the read request and a reply holding one register.
constexpr int RequestBytes = 8;
constexpr int ReplyBytes = 7;
// What a controller may take to answer, beyond the line time.
constexpr std::chrono::milliseconds Turnaround{50};

} // namespace

TControllerSearch::TControllerSearch(TControllerSearchParams params) : params_(std::move(params)) {
    TConnectionParams link;
    link.PortName = params_.PortName;
    link.DataBits = params_.DataBits;
    link.Parity = params_.Parity;
    link.StopBits = params_.StopBits;
    link.CommunicationMode = 0; // the search speaks Modbus RTU
    link.ReadFunction = params_.ReadFunction;
    // One look at the line per try: the reply limit is all the waiting there is.
    link.WriteReadDelay = 0;
    link.Network = params_.Network;
    link_ = std::make_unique<TRegisterLink>(link);
    // A single read attempt per address keeps the search of a silent line short.
    link_->Port().SetReadRetries(1);
}

TControllerSearch::~TControllerSearch() {
    TerminateAndWait();
    link_.reset();
}

std::chrono::milliseconds TControllerSearch::ReplyLimit(TSerialBaudRate baudRate,
                                                        TSerialDataBits dataBits,
                                                        TSerialParity parity,
                                                        TSerialStopBits stopBits) {
    const auto line = ParseModeString(BuildModeString(baudRate, parity, stopBits, dataBits));
    // Settings that do not parse, or a speed of zero, leave only the turnaround.
    if (!line || line->BaudRate == 0) {
        return Turnaround;
    }
    // One start bit, then the data bits, the parity bit if any, and the stop bits.
    const int bitsPerByte = 1 + line->DataBits + (line->Parity == spNone ? 0 : 1) + line->StopBits;
    const std::int64_t bits = std::int64_t{RequestBytes + ReplyBytes} * bitsPerByte;
    // Rounds the line time up to a whole millisecond. At 9600 baud 8N1 a byte is 10 bits and 15
    // bytes are 150 bits, so (150000 + 9599) / 9600 = 16 ms, and the limit is 66 ms.
    const std::int64_t lineMs = (bits * 1000 + line->BaudRate - 1) / line->BaudRate;
    return std::chrono::milliseconds(lineMs) + Turnaround;
}

TControllerSearchProgress TControllerSearch::Progress() const {
    // Addresses are inclusive: 1..100 gives 100, so three speeds give a Total of 300.
    const auto addresses = static_cast<int>(params_.LastAddress - params_.FirstAddress + 1);
    return {done_.load(), static_cast<int>(params_.BaudRates.size()) * addresses, baudRate_.load(),
            address_.load()};
}

TControllerSearchResult TControllerSearch::Result() const {
    std::lock_guard lock(resultLock_);
    return result_;
}

void TControllerSearch::Finish(TControllerSearchResult result) {
    std::lock_guard lock(resultLock_);
    result_ = std::move(result);
}

void TControllerSearch::Execute() {
    for (const TSerialBaudRate baudRate : params_.BaudRates) {
        if (Terminated()) {
            break;
        }
        if (!UseSpeed(baudRate)) {
            // A speed the port cannot take ends the whole search, which reports the port's last
            // system error.
            Finish({csPortFailed, baudRate, 0, 0, link_->Port().LastOSErrorNumber(),
                    link_->Port().LastOSErrorMessage()});
            return;
        }
        for (std::uint32_t address = params_.FirstAddress; address <= params_.LastAddress;
             ++address) {
            if (Terminated()) {
                break;
            }
            address_.store(address);
            const bool answered = Try(address);
            // Counted after each try, answered or not.
            done_.fetch_add(1);
            if (answered) {
                // Try has already closed the port and recorded csFound.
                return;
            }
        }
    }
    link_->Close();
    TControllerSearchResult end;
    // Cancelled only if Terminate came. Running out of speeds and addresses gives csNotFound.
    end.Outcome = Terminated() ? csCancelled : csNotFound;
    Finish(std::move(end));
}

// Line settings change only while the port is closed.
bool TControllerSearch::UseSpeed(TSerialBaudRate baudRate) {
    // Stored first, so Progress shows the new speed while the port reopens.
    baudRate_.store(baudRate);
    link_->Close();
    const auto limit = ReplyLimit(baudRate, params_.DataBits, params_.Parity, params_.StopBits);
    try {
        link_->SetLine(baudRate, limit);
    } catch (...) {
        return false;
    }
    return link_->Open();
}

bool TControllerSearch::Try(std::uint32_t address) {
    link_->Tag().SetPLCStation(address);
    const TRegisterRead read = link_->Read(SearchedRegister, pttByte);
    // No value means no usable reply within the limit, whatever the reason.
    if (!read.Value) {
        return false; // the next address is tried
    }
    link_->Close();
    TControllerSearchResult found;
    found.Outcome = csFound;
    found.BaudRate = baudRate_.load();
    found.Address = address;
    found.ConditionerCount = TagRegisterValue(*read.Value);
    Finish(std::move(found));
    return true;
}

} // namespace korvinta
