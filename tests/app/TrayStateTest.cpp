/*
 * Checks that TrayView turns the link state, the port name, the alarm causes and the
 * acknowledgement into the tray's state and tooltip text, one row per situation. An alarm wins
 * over a lost link, and the lost link then becomes one more line after the causes.
 */
#include "app/TrayState.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

TEST(TrayState, ByLinkAndAlarm) {
    struct Case {
        std::string Name;
        bool Linked;
        std::vector<std::string> Causes;
        bool Acknowledged;
        TTrayView View;
    };
    const std::vector<std::string> fault{"Авария: кондиционер 2"};
    const Case cases[] = {
        {"no link", false, {}, false, {tsNoLink, "Корвинта: нет связи с СРК"}},
        {"linked and calm",
         true,
         {},
         false,
         {tsCalm, "Корвинта: связь с /dev/ttyUSB0, тревог нет"}},
        {"an alarm", true, fault, false, {tsAlarm, "Корвинта: тревога\nАвария: кондиционер 2"}},
        {"an acknowledged alarm",
         true,
         fault,
         true,
         {tsAlarm, "Корвинта: тревога квитирована\nАвария: кондиционер 2"}},
        {"an alarm is not hidden by a lost link",
         false,
         {"Авария: кондиционер 2", "Превышение предельной температуры: 42 °C"},
         false,
         {tsAlarm, "Корвинта: тревога\nАвария: кондиционер 2\nПревышение предельной "
                   "температуры: 42 °C\nНет связи с СРК"}},
    };
    for (const auto& c : cases) {
        // Every row passes the same port name, but only the calm row shows it in its text.
        EXPECT_EQ(TrayView(c.Linked, "/dev/ttyUSB0", c.Causes, c.Acknowledged), c.View) << c.Name;
    }
}

} // namespace
} // namespace korvinta
