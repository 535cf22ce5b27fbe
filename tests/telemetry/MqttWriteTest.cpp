/*
 * Checks CheckMqttWrite, which turns a parameter name and an MQTT payload into either a
 * register-write message for the ModBus thread or a refusal text. An accepted write carries
 * WriteRegisterMessage with the register in WParam and the value in LParam and has an empty
 * refusal. A refused one has no message and a non-empty reason. The parameter name comes back
 * unchanged either way.
 */
#include "telemetry/MqttWrite.h"

#include "app/ModBusThread.h"
#include "app/RegisterMap.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

// What the parameter dialog could set is taken; anything else is refused with the reason.
TEST(MqttWrite, CheckedAsTheParameterDialogChecks) {
    // One payload per row. When `written` is empty the write must be refused, and `reg` keeps its
    // zero default, unused.
    struct Case {
        std::string parameter;
        std::string payload;
        std::optional<std::int32_t> written;
        std::uint32_t reg = 0;
    };
    const Case cases[] = {
        {"limit", "20", 20, LimitTemperatureRegister},
        {"limit", "40", 40, LimitTemperatureRegister},
        {"limit", " 30\n", 30, LimitTemperatureRegister},
        {"limit", "19", std::nullopt},
        {"limit", "41", std::nullopt},
        {"limit", "30.5", std::nullopt},
        {"limit", "", std::nullopt},
        {"limit", "thirty", std::nullopt},
        {"limit", "99999999999", std::nullopt},
        {"period", "10", 10, SwitchPeriodRegister},
        {"period", "150", 150, SwitchPeriodRegister},
        {"period", "1430", 1430, SwitchPeriodRegister},
        {"period", "0", std::nullopt},  // the dialog's shortest is 10 minutes
        {"period", "35", std::nullopt}, // no item of the minute list
        {"period", "1440", std::nullopt},
        {"period", "-10", std::nullopt},
        {"state", "1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter + " " + c.payload);
        const TMqttWrite write = CheckMqttWrite(c.parameter, c.payload);
        EXPECT_EQ(write.Parameter, c.parameter);
        // ASSERT rather than EXPECT, because the branch below dereferences Message only when a
        // value was expected.
        ASSERT_EQ(write.Message.has_value(), c.written.has_value());
        if (c.written) {
            EXPECT_EQ(write.Message->Message, TModBusThread::WriteRegisterMessage);
            EXPECT_EQ(write.Message->WParam, c.reg);
            EXPECT_EQ(write.Message->LParam, *c.written);
            EXPECT_TRUE(write.Refusal.empty());
        } else {
            EXPECT_FALSE(write.Refusal.empty());
        }
    }
}

// Pins the exact refusal texts, so a change to either accepted range has to change these strings
// too.
TEST(MqttWrite, RefusalsSayTheRange) {
    EXPECT_EQ(CheckMqttWrite("limit", "50").Refusal,
              "предельная температура задаётся целым числом от 20 до 40 °C");
    EXPECT_EQ(CheckMqttWrite("period", "5").Refusal,
              "период переключения задаётся в минутах, кратных 10, от 10 до 1430");
}

} // namespace
} // namespace korvinta
