#include "app/RegisterLink.h"

#include "modbus/ModBusRTUDriver.h"
#include "ports/SerialPort.h"
#include "tags/PLCTagNumber.h"
#include "west/WestASCIIDriver.h"

namespace korvinta {
namespace {

constexpr std::uint8_t ModeModBusRTU = 0;
constexpr std::uint8_t ModeWestASCII = 1;

} // namespace

TRegisterLink::TRegisterLink(const TConnectionParams& params) {
    // Should anything below raise, the members release what was built.
    port_ = Create<TSerialPortDriver>(nullptr);
    if (params.CommunicationMode == ModeModBusRTU) {
        rtuDriver_ = Create<TModBusRTUDriver>(nullptr);
        driver_ = rtuDriver_.get();
    } else if (params.CommunicationMode == ModeWestASCII) {
        westDriver_ = Create<TWestASCIIDriver>(nullptr);
        driver_ = westDriver_.get();
    }
    tag_ = Create<TPLCTagNumber>(nullptr);

    port_->SetBaudRate(params.BaudRate);
    port_->SetCOMPort(params.PortName);
    port_->SetDataBits(params.DataBits);
    port_->SetParidade(params.Parity);
    port_->SetStopBits(params.StopBits);
    port_->SetWriteReadDelay(params.WriteReadDelay);
    if (driver_ != nullptr) {
        driver_->SetCommunicationPort(port_.get());
        driver_->SetReadSomethingAlways(false);
    }
    tag_->SetAutoRead(false);
    tag_->SetAutoWrite(false);
    tag_->SetMemReadFunction(params.ReadFunction);
    tag_->SetMemWriteFunction(params.WriteFunction);
    tag_->SetPLCStation(params.Station);
    if (driver_ != nullptr) {
        tag_->SetProtocolDriver(driver_);
    }
    tag_->SetRefreshTime(static_cast<TRefreshTime>(params.PollPeriod));
}

TRegisterLink::~TRegisterLink() {
    Close();
    tag_.reset();
    westDriver_.reset();
    rtuDriver_.reset();
    port_.reset();
}

bool TRegisterLink::Open() {
    port_->SetActive(true);
    return port_->Active() && port_->LastOSErrorNumber() == 0;
}

void TRegisterLink::Close() {
    try {
        port_->SetActive(false);
    } catch (...) {
        // Closing never fails a release.
    }
}

TRegisterRead TRegisterLink::Read(std::uint32_t address, TTagType type) {
    try {
        tag_->SetMemAddress(address);
        tag_->SetTagType(type);
        tag_->Read();
        // After a failed read the tag still holds an older value, maybe of another register.
        if (tag_->LastSyncReadStatus() == ioOk) {
            return {tag_->Value(), {}};
        }
        return {std::nullopt, Failure(tag_->LastSyncReadStatus())};
    } catch (...) {
        return {std::nullopt, {fcDriverError, 0, ioDriverError, 0, {}}};
    }
}

bool TRegisterLink::Write(std::uint32_t address, std::int32_t value, TTagType type,
                          TIOFailure* failure) {
    TIOFailure why{fcDriverError, 0, ioDriverError, 0, {}};
    try {
        tag_->SetMemAddress(address);
        tag_->SetTagType(type);
        tag_->SetValue(value); // with AutoWrite off only the tag's own value
        tag_->Write();
        if (tag_->LastSyncWriteStatus() == ioOk) {
            return true;
        }
        why = Failure(tag_->LastSyncWriteStatus());
    } catch (...) {
    }
    if (failure != nullptr) {
        *failure = why;
    }
    return false;
}

TIOFailure TRegisterLink::Failure(TProtocolIOResult result) const {
    TIOFailure failure = driver_ != nullptr ? driver_->LastFailure() : TIOFailure{};
    if (failure.Cause == fcNone) {
        failure = {fcDriverError, 0, result, 0, {}};
    }
    return failure;
}

} // namespace korvinta
