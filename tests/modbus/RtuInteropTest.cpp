// Our whole stack (numeric tag, RTU driver, serial port) against an independent Modbus RTU server
// (libmodbus) across a pseudo-terminal.

#include "modbus/LibModbusServer.h"
#include "modbus/ModBusRTUDriver.h"
#include "modbus/ResultName.h"
#include "platform/ServeMainThread.h"
#include "ports/SerialPort.h"
#include "tags/PLCTagNumber.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korvinta {
namespace {

// A 32-bit pattern as two registers, low word at the lower address.
void PutLowWordFirst(std::uint16_t* registers, std::uint32_t value) {
    // For example, 65538 = 0x00010002 stores 2 at the lower address and 1 at the next.
    registers[0] = static_cast<std::uint16_t>(value & 0xFFFF);
    registers[1] = static_cast<std::uint16_t>(value >> 16);
}

// Copies the float's bytes instead of converting its value, so 1.5F yields its IEEE bit pattern
// and not 1.
std::uint32_t FloatBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class RtuInterop : public ::testing::Test {
protected:
    // The server's tables are filled before Start, and the port is opened on its path afterwards.
    // Register 11 holds 0xFFFE, which reads as -2 for a pttSmallInt. Discrete input 8 + i holds
    // bit i of 0xA6, so a pttByte read at 8 puts the bits back together.
    void SetUp() override {
        modbus_mapping_t& data = server.Data();
        data.tab_registers[10] = 1234;
        data.tab_registers[11] = 0xFFFE;
        PutLowWordFirst(&data.tab_registers[12], 65538);
        data.tab_registers[20] = 2020;
        PutLowWordFirst(&data.tab_input_registers[2], FloatBits(1.5F));
        data.tab_input_registers[5] = 555;
        data.tab_bits[3] = 1;
        for (int i = 0; i < 8; ++i) {
            data.tab_input_bits[8 + i] = (0xA6 >> i) & 1;
        }
        server.Start();

        port = Create<TSerialPortDriver>(nullptr);
        port->SetCOMPort(server.Path());
        port->SetWriteReadDelay(0);
        // Generous, so that a busy machine delaying the server thread is not taken for silence.
        port->SetTimeout(1000);
        // Pseudo-terminal numbers are reused at once: a process elsewhere on the machine that
        // still opens an old path of this number may hold it locked for a moment.
        for (int attempt = 0; attempt < 20 && !port->Active(); ++attempt) {
            // The loop sleeps only between attempts, so the first open is immediate. Twenty
            // attempts wait at most about 1.9 seconds in all.
            if (attempt > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            port->SetActive(true);
        }
        // On failure the OS error message is printed, so the reason the pseudo-terminal stayed
        // closed is visible.
        ASSERT_TRUE(port->Active()) << port->LastOSErrorMessage();
        driver = Create<TModBusRTUDriver>(nullptr);
        // With this off, the scan reads nothing when no tag is due, so the synchronous exchanges
        // below share the line with no background reads.
        driver->SetReadSomethingAlways(false);
        driver->SetCommunicationPort(port.get());
    }

    void TearDown() override {
        driver.reset(); // its tags forget it; then the port it used
        port.reset();
    }

    // A tag that reads (and writes) synchronously only.
    TOwned<TPLCTagNumber> SyncTag(std::uint32_t readFunction, std::uint32_t writeFunction,
                                  std::uint32_t address, TTagType type) {
        TOwned<TPLCTagNumber> tag = Create<TPLCTagNumber>(nullptr);
        // With auto read off the tag never joins a scan block, so each value comes from an
        // exchange that Read starts.
        tag->SetAutoRead(false);
        tag->SetSyncWrites(true);
        tag->SetPLCStation(1);
        tag->SetMemReadFunction(readFunction);
        tag->SetMemWriteFunction(writeFunction);
        tag->SetMemAddress(address);
        tag->SetTagType(type);
        tag->SetProtocolDriver(driver.get());
        return tag;
    }

    // The value 1 matches the station that SyncTag sets. Tags set to station 2 get no answer.
    TLibModbusServer server{1};
    TOwned<TSerialPortDriver> port;
    TOwned<TModBusRTUDriver> driver;
};

struct TReadCase {
    std::string Name;
    std::uint32_t Function;
    std::uint32_t Address;
    TTagType Type;
    double Value;
};

class RtuInteropReads : public RtuInterop, public ::testing::WithParamInterface<TReadCase> {};

TEST_P(RtuInteropReads, ValueArrivesThroughTheStack) {
    const TReadCase& c = GetParam();
    TOwned<TPLCTagNumber> tag = SyncTag(c.Function, 0, c.Address, c.Type);
    tag->Read();
    EXPECT_EQ(Name(tag->LastSyncReadStatus()), "ioOk");
    EXPECT_EQ(tag->Value(), c.Value);
    EXPECT_EQ(tag->CommReadsOK(), 1U);
}

// pttByte keeps the low byte, so 555 & 0xFF = 43. The pttLongInt at 12 joins its two words low
// first into 65538. The float at input register 2 is built the same way from its bit pattern.
INSTANTIATE_TEST_SUITE_P(
    Functions, RtuInteropReads,
    ::testing::Values(TReadCase{"HoldingWord", 3, 10, pttWord, 1234},
                      TReadCase{"HoldingSmallInt", 3, 11, pttSmallInt, -2},
                      TReadCase{"HoldingLongIntOverTwoRegisters", 3, 12, pttLongInt, 65538},
                      TReadCase{"InputRegisterFloat", 4, 2, pttFloat, 1.5},
                      TReadCase{"InputRegisterByte", 4, 5, pttByte, 555 & 0xFF},
                      TReadCase{"CoilBit", 1, 3, pttDefault, 1},
                      TReadCase{"CoilBitOff", 1, 4, pttDefault, 0},
                      TReadCase{"EightDiscreteInputsAsAByte", 2, 8, pttByte, 0xA6}),
    [](const ::testing::TestParamInfo<TReadCase>& param) { return param.param.Name; });

struct TWriteCase {
    std::string Name;
    std::uint32_t ReadFunction;
    std::uint32_t WriteFunction;
    std::uint32_t Address;
    TTagType Type;
    double Value;
};

class RtuInteropWrites : public RtuInterop, public ::testing::WithParamInterface<TWriteCase> {};

// A second tag with no write function reads the value back, so the check depends on the server's
// copy and not on the writer's.
TEST_P(RtuInteropWrites, WrittenValueReadsBack) {
    const TWriteCase& c = GetParam();
    TOwned<TPLCTagNumber> writer = SyncTag(c.ReadFunction, c.WriteFunction, c.Address, c.Type);
    writer->SetValue(c.Value);
    EXPECT_EQ(Name(writer->LastSyncWriteStatus()), "ioOk");
    EXPECT_EQ(writer->CommWritesOk(), 1U);

    TOwned<TPLCTagNumber> reader = SyncTag(c.ReadFunction, 0, c.Address, c.Type);
    reader->Read();
    EXPECT_EQ(Name(reader->LastSyncReadStatus()), "ioOk");
    EXPECT_EQ(reader->Value(), c.Value);
}

// Coil 7 uses function 5 and registers 30 and 31 use function 6. The pttByte at 16 writes 8 coils
// with function 15. The long and float values span two registers with function 16.
INSTANTIATE_TEST_SUITE_P(
    Functions, RtuInteropWrites,
    ::testing::Values(TWriteCase{"SingleCoil", 1, 5, 7, pttDefault, 1},
                      TWriteCase{"SingleRegister", 3, 6, 30, pttWord, 4321},
                      TWriteCase{"SingleRegisterNegative", 3, 6, 31, pttSmallInt, -300},
                      TWriteCase{"MultipleCoilsAsAByte", 1, 15, 16, pttByte, 0xA5},
                      TWriteCase{"MultipleRegistersLongInt", 3, 16, 40, pttLongInt, -123456789},
                      TWriteCase{"MultipleRegistersFloat", 3, 16, 42, pttFloat, -2.25}),
    [](const ::testing::TestParamInfo<TWriteCase>& param) { return param.param.Name; });

// Address 500 lies outside the server's mapping. Its exception reply surfaces as
// ioIllegalRegAddress for both the read and the write. The good read that follows proves no stray
// bytes remain on the line.
TEST_F(RtuInterop, UnmappedRegisterIsAnExceptionReply) {
    TOwned<TPLCTagNumber> tag = SyncTag(3, 6, 500, pttWord);
    tag->Read();
    EXPECT_EQ(Name(tag->LastSyncReadStatus()), "ioIllegalRegAddress");
    EXPECT_EQ(tag->CommReadErrors(), 1U);
    tag->SetValue(1);
    EXPECT_EQ(Name(tag->LastSyncWriteStatus()), "ioIllegalRegAddress");

    // The line is in step afterwards.
    TOwned<TPLCTagNumber> good = SyncTag(3, 0, 10, pttWord);
    good->Read();
    EXPECT_EQ(good->Value(), 1234);
}

// The server ignores station 2, so nothing arrives and the result is ioEmptyPacket rather than a
// timeout.
TEST_F(RtuInterop, AnotherStationIsSilence) {
    TOwned<TPLCTagNumber> tag = SyncTag(3, 0, 10, pttWord);
    tag->SetPLCStation(2);
    tag->Read();
    EXPECT_EQ(Name(tag->LastSyncReadStatus()), "ioEmptyPacket");
}

// These tags keep auto read and a 20 ms refresh, so they join the scan. Their values appear only
// while ServeUntil runs the main thread.
TEST_F(RtuInterop, BackgroundScanDeliversOnTheMainThread) {
    TOwned<TPLCTagNumber> holding = Create<TPLCTagNumber>(nullptr);
    TOwned<TPLCTagNumber> input = Create<TPLCTagNumber>(nullptr);
    for (auto* tag : {holding.get(), input.get()}) {
        tag->SetPLCStation(1);
        tag->SetRefreshTime(20);
        tag->SetTagType(pttWord);
    }
    holding->SetMemReadFunction(3);
    holding->SetMemAddress(20);
    input->SetMemReadFunction(4);
    input->SetMemAddress(5);
    holding->SetProtocolDriver(driver.get());
    input->SetProtocolDriver(driver.get());
    ASSERT_TRUE(holding->IsScanValid());
    ASSERT_TRUE(input->IsScanValid());

    EXPECT_TRUE(ServeUntil([&] { return holding->Value() == 2020 && input->Value() == 555; }));
    EXPECT_EQ(Name(holding->LastASyncReadStatus()), "ioOk");

    // A change on the device reaches the scanned tag.
    TOwned<TPLCTagNumber> writer = SyncTag(3, 6, 20, pttWord);
    writer->SetValue(777);
    EXPECT_EQ(Name(writer->LastSyncWriteStatus()), "ioOk");
    // The scan keeps reading after the write, so the new value 777 reaches the scanned tag without
    // a new tag being set up.
    EXPECT_TRUE(ServeUntil([&] { return holding->Value() == 777; }));
}

// Here the scan never pauses. Each round changes RegisterMaxHole between 0 and 10, which regroups
// the blocks, and a synchronous read of input register 5 runs between scan steps. Every read must
// still succeed, and the scanned values must still arrive.
TEST_F(RtuInterop, ScanWithoutPauseBesideSettingsChangesAndSynchronousReads) {
    driver->SetReadSomethingAlways(true); // the scan reads all the time
    std::vector<TOwned<TPLCTagNumber>> scanned;
    for (std::uint32_t address : {10U, 20U, 25U}) {
        TOwned<TPLCTagNumber> tag = Create<TPLCTagNumber>(nullptr);
        tag->SetPLCStation(1);
        tag->SetMemReadFunction(3);
        tag->SetMemAddress(address);
        tag->SetRefreshTime(10);
        tag->SetProtocolDriver(driver.get());
        scanned.push_back(std::move(tag));
    }
    TOwned<TPLCTagNumber> reader = SyncTag(4, 0, 5, pttWord);
    for (int round = 0; round < 20; ++round) {
        driver->SetRegisterMaxHole(round % 2 == 0 ? 0 : 10);
        reader->Read();
        EXPECT_EQ(Name(reader->LastSyncReadStatus()), "ioOk");
        ServeFor(5);
    }
    EXPECT_EQ(reader->Value(), 555);
    EXPECT_TRUE(
        ServeUntil([&] { return scanned[0]->Value() == 1234 && scanned[1]->Value() == 2020; }));
}

} // namespace
} // namespace korvinta
