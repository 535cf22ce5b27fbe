// Requests posted to the polling thread and its wait phase.

#include "PollingFixture.h"

#include "app/RegisterMap.h"

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;

class ModBusThreadRequests : public PollingTest {
protected:
    void SetUp() override {
        PollingTest::SetUp();
        StartSim({"--conditioners", "1"});
    }

    void PostWrite(std::uint32_t address, std::intptr_t value) {
        ASSERT_TRUE(
            thread_->PostThreadMessage(TModBusThread::WriteRegisterMessage, address, value));
    }
    void PostPeriod(std::intptr_t seconds) {
        ASSERT_TRUE(thread_->PostThreadMessage(TModBusThread::RefreshTimeMessage, 0, seconds));
    }
};

TEST_F(ModBusThreadRequests, BothWritesAreCarriedOutAndReadBackInTheNextCycle) {
    std::vector<std::vector<TWriteOutcome>> writes;
    onData_ = [this, &writes](const TSRCParams&) {
        writes.push_back(thread_->Writes());
        if (handOvers_.empty()) {
            PostWrite(LimitTemperatureRegister, 30);
            PostWrite(SwitchPeriodRegister, 120);
        }
    };
    Connect();
    ASSERT_TRUE(WaitForCycles(2));
    EXPECT_EQ(handOvers_[0].Params.LimitTemperature, 25);
    EXPECT_EQ(handOvers_[0].Params.SwitchPeriod, 60);
    EXPECT_EQ(handOvers_[1].Params.State, 0);
    EXPECT_EQ(handOvers_[1].Params.LimitTemperature, 30);
    EXPECT_EQ(handOvers_[1].Params.SwitchPeriod, 120);
    // Told once, with the cycle that read them back, in the order posted.
    ASSERT_GE(writes.size(), 2u);
    EXPECT_TRUE(writes[0].empty());
    EXPECT_EQ(writes[1], (std::vector<TWriteOutcome>{{LimitTemperatureRegister, 30, {}},
                                                     {SwitchPeriodRegister, 120, {}}}));
    for (std::size_t cycle = 2; cycle < writes.size(); ++cycle) {
        EXPECT_TRUE(writes[cycle].empty()) << cycle;
    }
}

TEST_F(ModBusThreadRequests, WriteEndsALongPauseAtOnce) {
    Connect(600); // a pause of 594 seconds after every cycle
    ASSERT_TRUE(WaitForCycles(1));
    ServeUntil([] { return false; }, 300ms); // well into the pause
    PostWrite(LimitTemperatureRegister, 35);
    // Noticed within a second of the pause; generous bounds only.
    ASSERT_TRUE(WaitForCycles(2, 10s));
    EXPECT_EQ(handOvers_[1].Params.LimitTemperature, 35);

    ServeUntil([] { return false; }, 300ms);
    const auto start = Clock::now();
    thread_.reset(); // during the pause
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST_F(ModBusThreadRequests, RefusedWriteLeavesTheNextCycleGood) {
    // The controller refuses a limit outside 20 to 40; the cycles that follow stay good.
    std::vector<std::vector<TWriteOutcome>> writes;
    onData_ = [this, &writes](const TSRCParams&) {
        writes.push_back(thread_->Writes());
        if (handOvers_.empty()) {
            PostWrite(LimitTemperatureRegister, 99);
        }
    };
    Connect();
    ASSERT_TRUE(WaitForCycles(2));
    EXPECT_EQ(handOvers_[1].Params.State, 0);
    EXPECT_EQ(handOvers_[1].Params.LimitTemperature, 25);
    // Why, for the journal.
    ASSERT_GE(writes.size(), 2u);
    ASSERT_EQ(writes[1].size(), 1u);
    EXPECT_EQ(writes[1][0].Value, 99);
    EXPECT_EQ(writes[1][0].Failure.Cause, fcException);
    EXPECT_EQ(writes[1][0].Failure.ExceptionCode, 3);
}

TEST_F(ModBusThreadRequests, PeriodMessageChangesThePause) {
    onData_ = [this](const TSRCParams&) {
        if (handOvers_.empty()) {
            PostPeriod(8); // from now on a pause of 2 seconds
        }
    };
    Connect(600);
    ASSERT_TRUE(WaitForCycles(3, 20s)) << "the 594-second pause must be gone";
    // The request itself ends the first pause; the next one lasts the new period less 6 s.
    EXPECT_GE(handOvers_[2].Start - handOvers_[1].End, 2s);
}

TEST_F(ModBusThreadRequests, OnlyTheTwoRequestsAreAccepted) {
    thread_ = MakeThread();
    EXPECT_FALSE(thread_->PostThreadMessage(1024, 0, 0));
    EXPECT_FALSE(thread_->PostThreadMessage(1027, 0, 0));
    EXPECT_TRUE(thread_->PostThreadMessage(TModBusThread::WriteRegisterMessage, 10, 30));
    EXPECT_TRUE(thread_->PostThreadMessage(TModBusThread::RefreshTimeMessage, 0, 10));
}

} // namespace
} // namespace korvinta::test
