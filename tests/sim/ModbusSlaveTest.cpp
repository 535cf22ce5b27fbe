/*
 * Checks how ModbusSlave answers CRC-framed RTU requests, read against its model of the
 * controller. A table of request and reply pairs covers reads, writes, exception replies and
 * requests that get no answer. Separate tests read whole blocks, read back a write, confirm that a
 * refused write changes nothing, and check broadcasts, other stations and garbled replies. Set,
 * which takes register and value as text, has its own table. Each test builds a fresh slave, so no
 * write carries into another case.
 */
#include "sim/ModbusSlave.h"

#include "sim/SimFrames.h"

#include <gtest/gtest.h>

#include <string>

namespace korvinta {
namespace {

// One row, with request and reply both given without CRC.
struct ExchangeCase {
    std::string name;
    SimBytes request; // without CRC
    SimBytes reply;   // without CRC; empty: no reply
};

class ModbusExchanges : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(ModbusExchanges, AnswerAsAControllerDoes) {
    ModbusSlave slave(1, 3);
    const ExchangeCase& exchange = GetParam();
    // An empty reply stands for no answer, which is compared as an empty buffer rather than
    // framed.
    const SimBytes expected = exchange.reply.empty() ? SimBytes{} : Framed(exchange.reply);
    EXPECT_EQ(slave.Answer(Framed(exchange.request)), expected);
}

// Exception replies set the high bit of the function: code 1 for the unsupported functions 1, 5, 7
// and 16, code 2 for a bad or read-only address, code 3 for a bad count or value. Zero and 126
// registers give 3, while ten registers running past 0x2012 give 2. The value 30 is accepted and
// 41 refused; 0x0596 (1430) is accepted at register 14 and 25 refused. Station 2 and broadcast
// station 0 are never answered.
INSTANTIATE_TEST_SUITE_P(
    Table, ModbusExchanges,
    ::testing::Values(
        ExchangeCase{"ReadConditioners", {1, 3, 0, 8, 0, 1}, {1, 3, 2, 0, 3}},
        ExchangeCase{"ReadInputRegister", {1, 4, 0, 10, 0, 1}, {1, 4, 2, 0, 25}},
        ExchangeCase{"ReadFirmware", {1, 3, 0, 44, 0, 2}, {1, 3, 4, 0x01, 0x02, 0, 0}},
        ExchangeCase{"ReadTemperatures", {1, 3, 0, 40, 0, 2}, {1, 3, 4, 0, 22, 0, 24}},
        ExchangeCase{"ReadUnmapped", {1, 3, 0, 9, 0, 1}, {1, 0x83, 2}},
        ExchangeCase{"ReadRunIntoUnmapped", {1, 3, 0, 40, 0, 3}, {1, 0x83, 2}},
        ExchangeCase{"ReadPastTheLastBlock", {1, 3, 0x20, 0x12, 0, 10}, {1, 0x83, 2}},
        ExchangeCase{"ReadPastTheAddressSpace", {1, 3, 0xFF, 0xFF, 0, 2}, {1, 0x83, 2}},
        ExchangeCase{"ReadNothing", {1, 3, 0, 8, 0, 0}, {1, 0x83, 3}},
        ExchangeCase{"ReadTooMany", {1, 3, 0x10, 0, 0, 126}, {1, 0x83, 3}},
        ExchangeCase{"WriteLimit", {1, 6, 0, 10, 0, 30}, {1, 6, 0, 10, 0, 30}},
        ExchangeCase{"WritePeriod", {1, 6, 0, 14, 0x05, 0x96}, {1, 6, 0, 14, 0x05, 0x96}},
        ExchangeCase{"WriteLimitTooHigh", {1, 6, 0, 10, 0, 41}, {1, 0x86, 3}},
        ExchangeCase{"WritePeriodOffStep", {1, 6, 0, 14, 0, 25}, {1, 0x86, 3}},
        ExchangeCase{"WriteReadOnly", {1, 6, 0, 8, 0, 5}, {1, 0x86, 2}},
        ExchangeCase{"WriteUnmapped", {1, 6, 0, 9, 0, 5}, {1, 0x86, 2}},
        ExchangeCase{"ReadCoils", {1, 1, 0, 0, 0, 8}, {1, 0x81, 1}},
        ExchangeCase{"WriteCoil", {1, 5, 0, 3, 0xFF, 0}, {1, 0x85, 1}},
        ExchangeCase{"ExceptionStatus", {1, 7}, {1, 0x87, 1}},
        ExchangeCase{"WriteMultiple", {1, 16, 0, 10, 0, 1, 2, 0, 30}, {1, 0x90, 1}},
        ExchangeCase{"OtherStation", {2, 3, 0, 8, 0, 1}, {}},
        ExchangeCase{"BroadcastRead", {0, 3, 0, 8, 0, 1}, {}},
        ExchangeCase{"BroadcastUnknown", {0, 0x2B, 0x0E, 1, 0}, {}}),
    [](const ::testing::TestParamInfo<ExchangeCase>& param) { return param.param.name; });

TEST(ModbusSlave, ReadsAWholeAirConditionerBlock) {
    ModbusSlave slave(1, 3);
    // Nine registers from 0x1012: station, function, count and CRC make 5 bytes, plus 18 data
    // bytes.
    const SimBytes reply = slave.Answer(Framed({1, 3, 0x10, 0x12, 0, 9}));
    ASSERT_EQ(reply.size(), 5u + 18u);
    ASSERT_TRUE(CheckCrc16(reply));
    EXPECT_EQ(reply[2], 18);
    for (int offset = 0; offset < 9; ++offset) {
        // Each value is rebuilt high byte first and compared with the model's register.
        const auto value =
            static_cast<std::uint16_t>(reply[3 + 2 * offset] << 8 | reply[4 + 2 * offset]);
        EXPECT_EQ(value, slave.Model().Register(static_cast<std::uint16_t>(0x1012 + offset)))
            << "offset " << offset;
    }
}

TEST(ModbusSlave, ReadsTheLongestRunOfTheMap) {
    ModbusSlave slave(1, 3);
    // 54 registers from 0x1000 are accepted: 108 data bytes.
    const SimBytes reply = slave.Answer(Framed({1, 3, 0x10, 0, 0, 54}));
    ASSERT_EQ(reply.size(), 5u + 108u);
    EXPECT_EQ(reply[2], 108);
}

TEST(ModbusSlave, AWrittenLimitIsReadBack) {
    ModbusSlave slave(1, 3);
    ASSERT_FALSE(slave.Answer(Framed({1, 6, 0, 10, 0, 33})).empty());
    EXPECT_EQ(slave.Answer(Framed({1, 3, 0, 10, 0, 1})), Framed({1, 3, 2, 0, 33}));
}

TEST(ModbusSlave, ARefusedWriteChangesNothing) {
    ModbusSlave slave(1, 3);
    // 50 is out of range, so register 10 keeps its starting 25.
    slave.Answer(Framed({1, 6, 0, 10, 0, 50}));
    EXPECT_EQ(slave.Model().Register(10), 25);
}

TEST(ModbusSlave, ABroadcastWriteIsAppliedWithoutAReply) {
    ModbusSlave slave(1, 3);
    // A write to station 0 is applied but not answered.
    EXPECT_TRUE(slave.Answer(Framed({0, 6, 0, 14, 0, 120})).empty());
    EXPECT_EQ(slave.Model().Register(14), 120);
}

TEST(ModbusSlave, AnswersOnlyItsOwnStation) {
    // The slave answers station 17 only, including its exception replies.
    ModbusSlave slave(17, 3);
    EXPECT_TRUE(slave.Answer(Framed({1, 3, 0, 8, 0, 1})).empty());
    EXPECT_EQ(slave.Answer(Framed({17, 3, 0, 8, 0, 1})), Framed({17, 3, 2, 0, 3}));
    EXPECT_EQ(slave.Answer(Framed({17, 3, 0, 9, 0, 1})), Framed({17, 0x83, 2}));
}

TEST(ModbusSlave, GarbledRepliesFailTheirCrc) {
    ModbusSlave slave(1, 3);
    SimBytes reply = slave.Answer(Framed({1, 3, 0, 8, 0, 1}));
    const std::size_t length = reply.size();
    // The length stays the same, but the CRC no longer checks.
    slave.Garble(reply);
    EXPECT_EQ(reply.size(), length);
    EXPECT_FALSE(CheckCrc16(reply));
}

// address and stored are checked only when no refusal is expected.
struct SetCase {
    std::string item;
    std::string value;
    std::string refusal;
    std::uint16_t address;
    std::uint16_t stored;
};

class ModbusSets : public ::testing::TestWithParam<SetCase> {};

TEST_P(ModbusSets, TakeRegisterNumbersAndSixteenBitValues) {
    ModbusSlave slave(1, 3);
    const SetCase& set = GetParam();
    EXPECT_EQ(slave.Set(set.item, set.value), set.refusal);
    if (set.refusal.empty()) {
        EXPECT_EQ(slave.Model().Register(set.address), set.stored);
    }
}

// Register and value may be decimal or 0x hexadecimal; -5 is stored as 0xFFFB. 65536 and -32769
// fall outside 16 bits, signed or unsigned, so they are refused as bad values, and 70000 as a bad
// register.
INSTANTIATE_TEST_SUITE_P(Table, ModbusSets,
                         ::testing::Values(SetCase{"11", "5", "", 11, 5},
                                           SetCase{"0x1004", "0x1C6", "", 0x1004, 0x1C6},
                                           SetCase{"40", "-5", "", 40, 0xFFFB},
                                           SetCase{"43", "65535", "", 43, 0xFFFF},
                                           SetCase{"9", "1", "register not mapped", 0, 0},
                                           SetCase{"abc", "1", "bad register", 0, 0},
                                           SetCase{"70000", "1", "bad register", 0, 0},
                                           SetCase{"10", "65536", "bad value", 0, 0},
                                           SetCase{"10", "-32769", "bad value", 0, 0},
                                           SetCase{"10", "2x", "bad value", 0, 0}));

} // namespace
} // namespace korvinta
