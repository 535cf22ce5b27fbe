/*
 * TTestDriver replaces the device hooks of TProtocolDriver. Reads and writes become small byte
 * frames on the bound port, and queued reads are served from CachedValue. Each hook has a switch
 * that makes it throw. Atomic counters and last-call fields let tests see which path and which
 * thread did the work. The using declarations make protected base members callable from tests, and
 * OnDestroy gives tests a hook into destruction.
 */
#pragma once

#include "drivers/ProtocolDriver.h"
#include "ports/CommPort.h"

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

namespace korvinta {

// A protocol driver with a toy protocol over a real port: a read sends 'R', address, size and
// takes one byte per item back; a write sends 'W', address and one byte per value. Scan steps
// only count. Tags it registers are scanned at once (as a concrete driver decides).
class TTestDriver : public TProtocolDriver {
public:
    explicit TTestDriver(TComponent* owner = nullptr) : TProtocolDriver(owner) {}
    // OnDestroy runs in the destructor body, before the base part is destroyed, so it can still
    // call driver methods.
    ~TTestDriver() override {
        if (OnDestroy) {
            OnDestroy(*this);
        }
    }

    using TProtocolDriver::GetMultipleValues;
    using TProtocolDriver::LockedFetchValues;
    using TProtocolDriver::LockedScanWrite;
    using TProtocolDriver::SetRequestCounters;

    // Every tag is reported as a 16-bit word, whatever the tag or direction.
    std::uint8_t ProtocolItemBits(TComponent* /*tag*/, bool /*isWrite*/,
                                  TTagType& protocolTagType) override {
        protocolTagType = pttWord;
        return 16;
    }
    TPortEventSet WantedPortEvents() const override { return Wanted; }
    void PortOpenedNotice(TObject* /*sender*/) override { ++OpenedNotices; }

    // Set before the driver is used by other threads.
    TPortEventSet Wanted;
    std::atomic<double> CachedValue{0};
    std::function<void(TTestDriver&)> OnDestroy;
    std::function<void()> InsideDeviceWrite;

    std::atomic<int> ScanSteps{0};
    std::atomic<int> DeviceWrites{0};
    std::atomic<int> DeviceReads{0};
    std::atomic<int> OpenedNotices{0};
    std::atomic<bool> ThrowInScanStep{false};
    std::atomic<bool> ThrowInDeviceRead{false};
    std::atomic<bool> ThrowInDeviceWrite{false};
    std::atomic<bool> LastWriteSync{false};
    std::atomic<std::thread::id> LastWriteThread;
    std::atomic<const TObject*> LastScanSender{nullptr};

protected:
    // Ignores tagValid and always passes true, so every registered tag becomes scan-valid.
    void AttachTagEntry(TComponent* tagObj, bool /*tagValid*/) override {
        TProtocolDriver::AttachTagEntry(tagObj, true);
    }

    // needSleep 1 asks for the next step almost at once. The sender and count are recorded before
    // the optional throw, so failing steps still show up.
    void ScanStep(TObject* sender, std::int32_t& needSleep) override {
        LastScanSender = sender;
        ++ScanSteps;
        needSleep = 1;
        if (ThrowInScanStep) {
            throw std::runtime_error("scan step failed");
        }
    }

    // Fills Size copies of CachedValue: size 3 with CachedValue 4 gives {4, 4, 4}.
    void FetchCachedValues(const TTagRec& tagRec, TScanReadRec& values) override {
        values.Values.assign(static_cast<std::size_t>(tagRec.Size), CachedValue);
        values.ValuesTimestamp = Now();
        values.QueryResult = ioOk;
    }

    TProtocolIOResult DeviceRead(const TTagRec& tagRec, TArrayOfDouble& values,
                                 bool /*sync*/) override {
        // Counts the read before any failure, so a throwing or portless read is still seen by
        // DeviceReads.
        ++DeviceReads;
        if (ThrowInDeviceRead) {
            throw std::runtime_error("device read failed");
        }
        TCommPortDriver* port = CommunicationPort();
        if (port == nullptr || !port->CanPerformIO()) {
            return ioNullDriver;
        }
        // The frame is 'R', address, size, and the command expects Size bytes back; address and
        // size are truncated to one byte each.
        const BYTES frame{'R', static_cast<std::uint8_t>(tagRec.Address),
                          static_cast<std::uint8_t>(tagRec.Size)};
        TIOPacket packet;
        // The data lock is free while the port works.
        port->ExecuteIOCommand(iocWriteRead, 3, frame, static_cast<std::uint32_t>(tagRec.Size),
                               DriverID(), 0, &packet,
                               TNotifyEvent::Bind<&TProtocolDriver::LeaveDataLock>(this),
                               TNotifyEvent::Bind<&TProtocolDriver::EnterDataLock>(this));
        // Any read result other than iorOK, including a short reply, is reported as a time-out.
        if (packet.ReadResult != iorOK) {
            return ioTimeOut;
        }
        // Each reply byte becomes one value.
        values.assign(packet.ReadBuffer.begin(), packet.ReadBuffer.end());
        return ioOk;
    }

    TProtocolIOResult DeviceWrite(const TTagRec& tagRec, const TArrayOfDouble& values,
                                  bool sync) override {
        // The count, sync flag and thread are recorded before InsideDeviceWrite and the optional
        // throw, so failed writes are visible to tests.
        ++DeviceWrites;
        LastWriteSync = sync;
        LastWriteThread = std::this_thread::get_id();
        if (InsideDeviceWrite) {
            InsideDeviceWrite();
        }
        if (ThrowInDeviceWrite) {
            throw std::runtime_error("device write failed");
        }
        TCommPortDriver* port = CommunicationPort();
        if (port == nullptr || !port->CanPerformIO()) {
            return ioNullDriver;
        }
        // Each value is truncated to one byte: values {7, 9} at address 4 give 'W', 4, 7, 9. No
        // reply is read, so no data-lock callbacks are passed.
        BYTES frame{'W', static_cast<std::uint8_t>(tagRec.Address)};
        for (double value : values) {
            frame.push_back(static_cast<std::uint8_t>(value));
        }
        TIOPacket packet;
        port->ExecuteIOCommand(iocWrite, static_cast<std::uint32_t>(frame.size()), frame, 0,
                               DriverID(), 0, &packet, {}, {});
        // A write result other than iorOK becomes ioCommError.
        return packet.WriteResult == iorOK ? ioOk : ioCommError;
    }
};

} // namespace korvinta
