/*
 * Checks the journal entries built for two operator acts: acknowledging an alarm and writing a
 * parameter. AcknowledgementEvent joins the acknowledged causes and puts who acted in parentheses
 * at the end. ParamWriteEvent compares a write outcome with the value held before and returns an
 * event only when there is something to tell. Events are compared whole, so the kind, the text and
 * the empty third field all count.
 */
#include "app/OperatorActs.h"

#include "app/RegisterMap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvinta {
namespace {

TEST(OperatorActs, AcknowledgementNamesTheCausesAndWho) {
    // A single cause gives the fixed prefix, then the cause, then the name in parentheses.
    EXPECT_EQ(AcknowledgementEvent({"Авария: кондиционер 2"}, "operator"),
              (TJournalEvent{jeAlarmAcknowledged,
                             "Тревога квитирована: Авария: кондиционер 2 (operator)", ""}));
    // Two causes are joined with "; " in the order given, before the name.
    EXPECT_EQ(AcknowledgementEvent(
                  {"Авария: кондиционер 2", "Превышение предельной температуры: 42 °C"}, "chief")
                  .Text,
              "Тревога квитирована: Авария: кондиционер 2; Превышение предельной температуры: "
              "42 °C (chief)");
}

TEST(OperatorActs, ParameterWrites) {
    // Two failures for the failed-write cases: no reply, and a refusal with exception code 3,
    // which the journal shows as two digits with its meaning.
    const TIOFailure noReply{fcNoReply, 0, ioTimeOut, 0, {}};
    const TIOFailure refused{fcException, 3, ioIllegalValue, 0, {}};
    struct Case {
        std::string Name;
        TWriteOutcome Write;
        std::int32_t Old;
        std::optional<TJournalEvent> Event;
    };
    // Periods are minutes shown as hours and minutes, so 150 is "2 ч 30 мин" and 210 is "3 ч 30
    // мин". A good write of the old value tells nothing, but a failed one is told with its cause
    // after a colon. A register other than the period or the limit tells nothing whatever the
    // values.
    const Case cases[] = {
        {"a new period",
         {SwitchPeriodRegister, 210, {}},
         150,
         TJournalEvent{jeSwitchPeriodChanged,
                       "Изменён период переключения: 2 ч 30 мин → 3 ч 30 мин (operator)", ""}},
        {"a new limit",
         {LimitTemperatureRegister, 28, {}},
         25,
         TJournalEvent{jeLimitChanged, "Изменена предельная температура: 25 °C → 28 °C (operator)",
                       ""}},
        {"the period written as it was: nothing", {SwitchPeriodRegister, 150, {}}, 150, {}},
        {"the limit written as it was: nothing", {LimitTemperatureRegister, 25, {}}, 25, {}},
        {"a failed period write, with why",
         {SwitchPeriodRegister, 210, noReply},
         150,
         TJournalEvent{jeSwitchPeriodWriteFailed,
                       "Ошибка записи периода переключения: 2 ч 30 мин → 3 ч 30 мин (operator): "
                       "нет ответа",
                       ""}},
        {"a failed write of the same value is still told",
         {LimitTemperatureRegister, 25, refused},
         25,
         TJournalEvent{jeLimitWriteFailed,
                       "Ошибка записи предельной температуры: 25 °C → 25 °C (operator): "
                       "исключение 03 «Недопустимое значение данных»",
                       ""}},
        {"another register: nothing", {11, 1, {}}, 0, {}},
    };
    for (const auto& c : cases) {
        // An empty optional in the case matches only when ParamWriteEvent returns no event.
        EXPECT_EQ(ParamWriteEvent(c.Write, c.Old, "operator"), c.Event) << c.Name;
    }
}

} // namespace
} // namespace korvinta
