#include "sim/AsciiFrameSplitter.h"
#include "sim/SimFrames.h"
#include "sim/WestSlave.h"
#include "sim/WestValue.h"

#include <gtest/gtest.h>

#include <string>

namespace korvinta {
namespace {

using namespace std::chrono_literals;

SimBytes B(const std::string& text) {
    return SimBytes(text.begin(), text.end());
}

std::string S(const SimBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct TextCase {
    std::string text;
    std::optional<std::string> field; // nothing: refused
};

class WestValueTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(WestValueTexts, KeepTheDecimalsWritten) {
    const auto value = WestValue::FromText(GetParam().text);
    ASSERT_EQ(value.has_value(), GetParam().field.has_value()) << GetParam().text;
    if (value) {
        EXPECT_EQ(value->Field(), *GetParam().field);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WestValueTexts,
    ::testing::Values(TextCase{"25.0", "02501"}, TextCase{"25", "00250"},
                      TextCase{"12.50", "12502"}, TextCase{"-3.70", "03707"},
                      TextCase{"-3.7", "00376"}, TextCase{"9999", "99990"},
                      TextCase{"0.001", "00013"}, TextCase{"+1.5", "00151"},
                      TextCase{"none", "<?"
                                       "?>0"},
                      TextCase{"12345", std::nullopt}, TextCase{"999.99", std::nullopt},
                      TextCase{"1.2345", std::nullopt}, TextCase{"1.2.3", std::nullopt},
                      TextCase{"", std::nullopt}, TextCase{"-", std::nullopt},
                      TextCase{".", std::nullopt}, TextCase{"1e3", std::nullopt}));

TEST(WestValue, FieldsDecodeByTheirCode) {
    const auto positive = WestValue::FromField("02501");
    ASSERT_TRUE(positive);
    EXPECT_EQ(positive->digits, 250);
    EXPECT_EQ(positive->decimals, 1);
    EXPECT_FALSE(positive->negative);
    const auto negative = WestValue::FromField("37008");
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->digits, 3700);
    EXPECT_EQ(negative->decimals, 3);
    EXPECT_TRUE(negative->negative);
    for (const char* bad : {"12344", "12349", "1a345",
                            "<?"
                            "?>0",
                            "1234", "123456"}) {
        EXPECT_FALSE(WestValue::FromField(bad)) << bad;
    }
}

struct FrameCase {
    std::string name;
    std::string stream;
    std::vector<std::string> requests;
};

class AsciiStreams : public ::testing::TestWithParam<FrameCase> {};

TEST_P(AsciiStreams, YieldTheRequestsInThem) {
    AsciiFrameSplitter splitter;
    const SimBytes stream = B(GetParam().stream);
    std::vector<std::string> requests;
    for (const ReceivedFrame& frame : splitter.Feed(stream.data(), stream.size(), T0)) {
        requests.push_back(S(frame.bytes));
    }
    EXPECT_EQ(requests, GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AsciiStreams,
    ::testing::Values(FrameCase{"Read", "L05M?*", {"L05M?*"}},
                      FrameCase{"Send", "L05S#12502*", {"L05S#12502*"}},
                      FrameCase{"Execute", "L05SI*", {"L05SI*"}},
                      FrameCase{"ScanTable", "L05]?*", {"L05]?*"}},
                      FrameCase{"ReadTheStatusParameter", "L05L?*", {"L05L?*"}},
                      FrameCase{"Several", "L05M?*L05S?*", {"L05M?*", "L05S?*"}},
                      FrameCase{"GarbageInFront", "\x01xyz*L05M?*", {"L05M?*"}},
                      FrameCase{"FalseStart", "LxL05M?*", {"L05M?*"}},
                      FrameCase{"NoStarInReach", "L0123456789L05M?*", {"L05M?*"}},
                      FrameCase{"BadAddress", "L5AM?*L05W?*", {"L05W?*"}},
                      FrameCase{"ShortSend", "L05S#125*", {}}),
    [](const ::testing::TestParamInfo<FrameCase>& param) { return param.param.name; });

TEST(AsciiFrameSplitter, ARequestInPiecesStartsWithItsFirstByte) {
    AsciiFrameSplitter splitter;
    const SimBytes request = B("L05S#12502*");
    EXPECT_TRUE(splitter.Feed(request.data(), 4, T0 + 1ms).empty());
    EXPECT_TRUE(splitter.HasPartial());
    const auto frames = splitter.Feed(request.data() + 4, request.size() - 4, T0 + 2ms);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].start, T0 + 1ms);
    EXPECT_FALSE(splitter.HasPartial());
}

TEST(AsciiFrameSplitter, SilenceDiscardsAHalfRequest) {
    AsciiFrameSplitter splitter;
    const SimBytes half = B("L05M");
    splitter.Feed(half.data(), half.size(), T0);
    EXPECT_TRUE(splitter.Silence().empty());
    EXPECT_FALSE(splitter.HasPartial());
    const SimBytes rest = B("?*");
    EXPECT_TRUE(splitter.Feed(rest.data(), rest.size(), T0).empty());
}

struct WestCase {
    std::string name;
    std::string request;
    std::string reply; // empty: no reply
};

class WestExchanges : public ::testing::TestWithParam<WestCase> {};

TEST_P(WestExchanges, AnswerAsTheControllerDoes) {
    WestSlave slave(5);
    EXPECT_EQ(S(slave.Answer(B(GetParam().request))), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WestExchanges,
    ::testing::Values(WestCase{"ReadSetPoint", "L05S?*", "L05S02501A*"},
                      WestCase{"ReadProcessVariable", "L05M?*", "L05M02461A*"},
                      WestCase{"ReadRate", "L05D?*", "L05D01152A*"},
                      WestCase{"ReadLastParameter", "L05Z?*", "L05Z00000A*"},
                      WestCase{"ReadUnknown", "L05X?*", "L05X00000N*"},
                      WestCase{"ScanTable", "L05]?*", "L05]2002501024610035000000A*"},
                      WestCase{"SendAccepted", "L05S#03001*", "L05S03001I*"},
                      WestCase{"SendToProcessVariable", "L05M#03001*", "L05M03001N*"},
                      WestCase{"SendBadCode", "L05S#03004*", "L05S03004N*"},
                      WestCase{"SendNotDigits", "L05S#0x001*", "L05S0x001N*"},
                      WestCase{"ExecuteNothingSent", "L05SI*", "L05S02501N*"},
                      WestCase{"OtherAddress", "L01S?*", ""}, WestCase{"Malformed", "L05S?", ""}),
    [](const ::testing::TestParamInfo<WestCase>& param) { return param.param.name; });

TEST(WestSlave, ASentValueTakesEffectWhenExecuted) {
    WestSlave slave(5);
    EXPECT_EQ(S(slave.Answer(B("L05S#03001*"))), "L05S03001I*");
    EXPECT_EQ(S(slave.Answer(B("L05S?*"))), "L05S02501A*");
    EXPECT_EQ(S(slave.Answer(B("L05SI*"))), "L05S03001I*");
    EXPECT_EQ(S(slave.Answer(B("L05S?*"))), "L05S03001A*");
    EXPECT_EQ(S(slave.Answer(B("L05SI*"))), "L05S03001N*") << "executed once";
}

TEST(WestSlave, SetChangesAParameterAtOnce) {
    WestSlave slave(5);
    EXPECT_EQ(slave.Set("3", "7"), "");
    EXPECT_EQ(S(slave.Answer(B("L05L?*"))), "L05L00070A*");
    EXPECT_EQ(slave.Set("1", "none"), "");
    EXPECT_EQ(S(slave.Answer(B("L05M?*"))), "L05M<?"
                                            "?>0A*");
    EXPECT_EQ(slave.Set("28", "1"), "bad parameter");
    EXPECT_EQ(slave.Set("x", "1"), "bad parameter");
    EXPECT_EQ(slave.Set("0", "10000"), "bad value");
}

TEST(WestSlave, GarbledRepliesLoseTheirTrailer) {
    WestSlave slave(5);
    SimBytes reply = slave.Answer(B("L05S?*"));
    slave.Garble(reply);
    EXPECT_EQ(reply.size(), 11u);
    EXPECT_NE(reply.back(), '*');
}

TEST(WestController, TheProcessVariableDriftsNearWhereItWasSet) {
    WestController controller;
    controller.SetParameter(WestController::ProcessVariable, *WestValue::FromText("-0.5"));
    bool moved = false;
    for (std::int64_t minute = 1; minute <= 500; ++minute) {
        controller.AdvanceTo(minute * 60000);
        const WestValue& pv = controller.Parameter(WestController::ProcessVariable);
        const int tenths = pv.negative ? -pv.digits : pv.digits;
        ASSERT_EQ(pv.decimals, 1);
        ASSERT_GE(tenths, -15);
        ASSERT_LE(tenths, 5);
        moved = moved || tenths != -5;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(controller.Parameter(0).Field(), "02501") << "the set point stays";
}

} // namespace
} // namespace korvinta
