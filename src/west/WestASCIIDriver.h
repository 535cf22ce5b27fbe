#pragma once

#include "drivers/ProtocolDriver.h"
#include "west/WestDeviceTable.h"
#include "west/WestFields.h"
#include "west/WestScanTable.h"

#include <atomic>
#include <cstdint>

namespace korvinta {

// Protocol driver for West 6100-family process controllers on a serial line. A tag's PLCStation
// is the controller's address (1 to 99), its MemAddress the parameter (0 to 27, see
// WestParameters). Every value is one double. Address 99 cannot be sent: a read or write of it
// raises "Out of bounds!" to its caller, while the scan records ioIllegalStationAddress for it
// and goes on with the other controllers.
//
// A read is one exchange, a write two (send, then execute). For tags registered for scanning the
// driver keeps the controllers and the refresh intervals of their parameters, and reads
// parameters 0 to 3 of a controller with one scan-table exchange when two or more are due.
//
// Create it with korvinta::Create<TWestASCIIDriver>(owner) and release it through TFree.
class TWestASCIIDriver : public TProtocolDriver {
public:
    explicit TWestASCIIDriver(TComponent* owner);

    void BeforeDestruction() override;

    // Always 32; the item type is left as it is.
    std::uint8_t ProtocolItemBits(TComponent* tag, bool isWrite,
                                  TTagType& protocolTagType) override;
    bool TagBuilderAvailable() override;

protected:
    // Only TPLCTagNumber tags; their refresh interval joins the device table.
    void AttachTagEntry(TComponent* tagObj, bool tagValid) override;
    void DetachTagEntry(TComponent* tagObj) override;
    void ScanStep(TObject* sender, std::int32_t& needSleep) override;
    void FetchCachedValues(const TTagRec& tagRec, TScanReadRec& values) override;
    TProtocolIOResult DeviceWrite(const TTagRec& tagRec, const TArrayOfDouble& values,
                                  bool sync) override;
    TProtocolIOResult DeviceRead(const TTagRec& tagRec, TArrayOfDouble& values, bool sync) override;

private:
    TWestValue ReadParameter(std::uint8_t address, char identifier);
    TProtocolIOResult WriteParameter(std::uint8_t address, char identifier, std::int32_t decimals,
                                     double value);
    TWestScanTable ScanDevice(std::uint8_t address);
    // One command with this driver's key; ioDriverError when the port did not run it, else the
    // first half that did not succeed.
    TProtocolIOResult Exchange(TCommPortDriver& port, TIOCommandKind cmd, const BYTES& request,
                               std::uint32_t bytesToRead, std::uint32_t commandDelay,
                               TIOPacket& packet);

    // Scan step parts.
    void ScanParameters0To3(TWestDevice& device);
    void ReadForScan(std::uint8_t address, std::int32_t index);

    TWestDeviceTable devices_;
    // Set before the base stops the threads, so a scan step under way gives up its exchange.
    std::atomic<bool> destroying_{false};
};

} // namespace korvinta
