#include "app/RegisterLink.h"

#include "modbus/ModBusRTUDriver.h"
#include "modbus/ModBusTCPDriver.h"
#include "platform/SerialPortList.h"
#include "ports/Rfc2217Port.h"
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
    BuildPort(params);
    if (params.Network && params.Network->Mode == nmModbusTCP) {
        tcpDriver_ = Create<TModBusTCPDriver>(nullptr);
        driver_ = tcpDriver_.get();
    } else if (params.CommunicationMode == ModeModBusRTU) {
        rtuDriver_ = Create<TModBusRTUDriver>(nullptr);
        driver_ = rtuDriver_.get();
    } else if (params.CommunicationMode == ModeWestASCII) {
        westDriver_ = Create<TWestASCIIDriver>(nullptr);
        driver_ = westDriver_.get();
    }
    tag_ = Create<TPLCTagNumber>(nullptr);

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

void TRegisterLink::BuildPort(const TConnectionParams& params) {
    if (!params.Network) {
        TOwned<TSerialPortDriver> serial = Create<TSerialPortDriver>(nullptr);
        serial->SetBaudRate(params.BaudRate);
        serial->SetCOMPort(params.PortName);
        serial->SetDataBits(params.DataBits);
        serial->SetParidade(params.Parity);
        serial->SetStopBits(params.StopBits);
        serial->SetWriteReadDelay(params.WriteReadDelay);
        serial_ = serial.get();
        port_ = std::move(serial);
        return;
    }
    TOwned<TTCPPortDriver> tcp;
    if (params.Network->Mode == nmRFC2217) {
        TOwned<TRFC2217PortDriver> rfc2217 = Create<TRFC2217PortDriver>(nullptr);
        rfc2217->SetBaudRate(params.BaudRate);
        rfc2217->SetDataBits(params.DataBits);
        rfc2217->SetParidade(params.Parity);
        rfc2217->SetStopBits(params.StopBits);
        rfc2217_ = rfc2217.get();
        tcp = std::move(rfc2217);
    } else {
        tcp = Create<TTCPPortDriver>(nullptr);
    }
    tcp->SetHost(params.Network->Host);
    tcp->SetTCPPort(params.Network->TCPPort);
    // The pause gives a controller on a line time to turn it round; a Modbus TCP device has no
    // line on our side, so a pause there would only slow every request.
    tcp->SetWriteReadDelay(params.Network->Mode == nmModbusTCP ? 0 : params.WriteReadDelay);
    tcp_ = tcp.get();
    port_ = std::move(tcp);
}

TRegisterLink::~TRegisterLink() {
    Close();
    tag_.reset();
    westDriver_.reset();
    tcpDriver_.reset();
    rtuDriver_.reset();
    port_.reset();
}

void TRegisterLink::SetLine(TSerialBaudRate baudRate, std::chrono::milliseconds replyLimit) {
    // A read waits at most a quarter of the port's time limit (and 2 ms a byte) in all.
    constexpr int LimitsPerRead = 4;
    // Loopback answers at once; a gateway across a site network takes its round trip.
    constexpr std::chrono::milliseconds NetworkDelay{200};
    if (serial_ != nullptr) {
        serial_->SetTimeout(static_cast<std::int32_t>(LimitsPerRead * replyLimit.count()));
        serial_->SetBaudRate(baudRate);
        return;
    }
    tcp_->SetTimeout(
        static_cast<std::int32_t>(LimitsPerRead * (replyLimit + NetworkDelay).count()));
    if (rfc2217_ != nullptr) {
        rfc2217_->SetBaudRate(baudRate);
    }
}

bool TRegisterLink::Present() const {
    return tcp_ != nullptr ? tcp_->Connected() : SerialPortList()->PortPresent(serial_->COMPort());
}

void TRegisterLink::SetConnectAbort(std::shared_ptr<TConnectAbort> abort) {
    if (tcp_ != nullptr) {
        tcp_->SetConnectAbort(std::move(abort));
    }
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
