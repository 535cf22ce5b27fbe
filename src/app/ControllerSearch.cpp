#include "app/ControllerSearch.h"

#include "app/TagRegisterValue.h"
#include "modbus/ModBusRTUDriver.h"
#include "ports/ModeString.h"
#include "ports/SerialPort.h"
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
    port_ = Create<TSerialPortDriver>(nullptr);
    driver_ = Create<TModBusRTUDriver>(nullptr);
    tag_ = Create<TPLCTagNumber>(nullptr);
    port_->SetCOMPort(params_.PortName);
    port_->SetDataBits(params_.DataBits);
    port_->SetParidade(params_.Parity);
    port_->SetStopBits(params_.StopBits);
    // One look at the line per try: the reply limit is all the waiting there is.
    port_->SetWriteReadDelay(0);
    port_->SetReadRetries(1);
    driver_->SetCommunicationPort(port_.get());
    driver_->SetReadSomethingAlways(false);
    tag_->SetAutoRead(false);
    tag_->SetAutoWrite(false);
    tag_->SetMemReadFunction(params_.ReadFunction);
    tag_->SetMemAddress(SearchedRegister);
    tag_->SetTagType(pttByte);
    tag_->SetProtocolDriver(driver_.get());
}

TControllerSearch::~TControllerSearch() {
    TerminateAndWait();
    if (port_) {
        try {
            port_->SetActive(false);
        } catch (...) {
        }
    }
    tag_.reset();
    driver_.reset();
    port_.reset();
}

std::chrono::milliseconds TControllerSearch::ReplyLimit(TSerialBaudRate baudRate,
                                                        TSerialDataBits dataBits,
                                                        TSerialParity parity,
                                                        TSerialStopBits stopBits) {
    const auto line = ParseModeString(BuildModeString(baudRate, parity, stopBits, dataBits));
    if (!line || line->BaudRate == 0) {
        return Turnaround;
    }
    const int bitsPerByte = 1 + line->DataBits + (line->Parity == spNone ? 0 : 1) + line->StopBits;
    const std::int64_t bits = std::int64_t{RequestBytes + ReplyBytes} * bitsPerByte;
    const std::int64_t lineMs = (bits * 1000 + line->BaudRate - 1) / line->BaudRate;
    return std::chrono::milliseconds(lineMs) + Turnaround;
}

TControllerSearchProgress TControllerSearch::Progress() const {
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
            Finish({csPortFailed, baudRate, 0, 0, port_->LastOSErrorNumber(),
                    port_->LastOSErrorMessage()});
            return;
        }
        for (std::uint32_t address = params_.FirstAddress; address <= params_.LastAddress;
             ++address) {
            if (Terminated()) {
                break;
            }
            address_.store(address);
            const bool answered = Try(address);
            done_.fetch_add(1);
            if (answered) {
                return;
            }
        }
    }
    port_->SetActive(false);
    TControllerSearchResult end;
    end.Outcome = Terminated() ? csCancelled : csNotFound;
    Finish(std::move(end));
}

// Line settings change only while the port is closed.
bool TControllerSearch::UseSpeed(TSerialBaudRate baudRate) {
    baudRate_.store(baudRate);
    port_->SetActive(false);
    const auto limit = ReplyLimit(baudRate, params_.DataBits, params_.Parity, params_.StopBits);
    // A read waits at most a quarter of the port's time limit (and 2 ms a byte) in all.
    port_->SetTimeout(static_cast<std::int32_t>(4 * limit.count()));
    try {
        port_->SetBaudRate(baudRate);
    } catch (...) {
        return false;
    }
    port_->SetActive(true);
    return port_->Active() && port_->LastOSErrorNumber() == 0;
}

bool TControllerSearch::Try(std::uint32_t address) {
    try {
        tag_->SetPLCStation(address);
        tag_->Read();
        if (tag_->LastSyncReadStatus() != ioOk) {
            return false;
        }
        port_->SetActive(false);
        TControllerSearchResult found;
        found.Outcome = csFound;
        found.BaudRate = baudRate_.load();
        found.Address = address;
        found.ConditionerCount = TagRegisterValue(tag_->Value());
        Finish(std::move(found));
        return true;
    } catch (...) {
        return false; // the next address is tried
    }
}

} // namespace korvinta
