/*
 * Checks the colour rules of the journal table: state texts mapped to a text colour, event
 * backgrounds picked by event kind, sensor readings turned red against the limit, and
 * JournalCellColours sending each column to the right rule. Each test builds a table of cases,
 * loops over it, and streams the inputs into the failure message so a failing row can be found.
 */
#include "app/JournalColours.h"

#include "app/Journal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvinta {
namespace {

// One row of the state-text table; an empty Colour means the text gets no colour.
struct ColourCase {
    std::string Text;
    std::optional<TRgb> Colour;
};

TEST(JournalColours, StateTextColour) {
    // Only whole, exact texts match: a trailing space or a lower-case first letter gives no
    // colour, and so do a raw hex state and an empty cell.
    const std::vector<ColourCase> cases = {
        {"Включён", Green},         {"Выключен", Olive},
        {"Нет связи", Red},         {"Ошибка", Red},
        {"Ошибка управления", Red}, {"Ошибка связи", Red},
        {"Сбой. Ошибка", Red},      {"000000FA", std::nullopt},
        {"", std::nullopt},         {"Включён ", std::nullopt}, // equality, not containment
        {"выключен", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StateTextColour(c.Text), c.Colour) << c.Text;
    }
}

TEST(JournalColours, EventBackgroundByKind) {
    // Goes through every kind from 0 to JournalEventKindCount - 1, so a kind added to the enum is
    // checked too and is expected to have no background unless it joins the list below.
    for (int kind = 0; kind < JournalEventKindCount; ++kind) {
        const auto eventKind = static_cast<TJournalEventKind>(kind);
        // The six failure kinds, which are the only ones expected to get a red background.
        const bool fault = eventKind == jeConnectFailed || eventKind == jeRequestFailed ||
                           eventKind == jePortLost || eventKind == jeSoundLost ||
                           eventKind == jeSwitchPeriodWriteFailed ||
                           eventKind == jeLimitWriteFailed;
        EXPECT_EQ(EventBackground(eventKind), fault ? std::optional<TRgb>(Red) : std::nullopt)
            << kind;
    }
}

TEST(JournalColours, SensorTextColour) {
    struct Case {
        std::string Sensor;
        std::string Limit;
        bool IsRed;
    };
    // Red only when the sensor is strictly above the limit as whole integers: 41 over 40 is red,
    // 40 against 40 is not. Text that does not read as a whole integer counts as 0, so "abc"
    // against -1 is 0 > -1 and red, while "12x" against 5 is 0 > 5 and not red.
    const std::vector<Case> cases = {
        {"41", "40", true},
        {"40", "40", false},
        {"39", "40", false},
        {"-5", "-6", true},
        {"1", "", true},  // an empty limit reads as 0
        {"", "", false},  // an entry without data
        {"", "-1", true}, // an empty sensor reads as 0
        {"abc", "-1", true},
        {"12x", "5", false},                     // not a whole integer: 0
        {"99999999999999999999999", "1", false}, // out of range: 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SensorTextColour(c.Sensor, c.Limit).has_value(), c.IsRed)
            << c.Sensor << " > " << c.Limit;
        if (c.IsRed) {
            EXPECT_EQ(SensorTextColour(c.Sensor, c.Limit), Red);
        }
    }
}

TEST(JournalColours, JournalCellColoursByColumn) {
    struct Case {
        int Column;
        std::string Text;
        std::string Limit;
        TCellColours Colours;
        // Defaults to jeOther, which is not one of the failure kinds, so cases that leave it out
        // expect no event background.
        TJournalEventKind Kind = jeOther;
    };
    // The event column is coloured by kind alone, so "Включён" there gets nothing. Literal columns
    // 2, 6 and 10 get state text colours with no background, even with a failure kind. The limit
    // column is never coloured; only the sensor column turns red.
    const std::vector<Case> cases = {
        {JournalTimeColumn, "Ошибка", "", {}},
        {JournalEventColumn,
         "Ошибка подключения к /dev/ttyS1",
         "",
         {std::nullopt, Red},
         jeConnectFailed},
        {JournalEventColumn, "Запрос параметров", "", {}, jeRequest},
        // The kind decides, not the text.
        {JournalEventColumn, "Запрос параметров", "", {std::nullopt, Red}, jeRequestFailed},
        {2, "Включён", "", {Green, std::nullopt}, jePortLost},
        {JournalEventColumn, "Включён", "", {}},
        {2, "Включён", "", {Green, std::nullopt}},
        {10, "Ошибка связи", "", {Red, std::nullopt}},
        {6, "Выключен", "", {Olive, std::nullopt}},
        {JournalLimitColumn, "Ошибка", "", {}},
        {JournalLimitColumn, "41", "40", {}},
        {JournalSensorColumn, "41", "40", {Red, std::nullopt}},
        {JournalSensorColumn, "40", "40", {}},
    };
    for (const auto& c : cases) {
        const TCellColours colours = JournalCellColours(c.Column, c.Text, c.Limit, c.Kind);
        EXPECT_EQ(colours.Text, c.Colours.Text) << c.Column << " " << c.Text;
        EXPECT_EQ(colours.Background, c.Colours.Background) << c.Column << " " << c.Text;
    }
}

} // namespace
} // namespace korvinta
