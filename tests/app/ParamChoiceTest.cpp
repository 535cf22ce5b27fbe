/*
 * Checks the conversion between a switching period in minutes and the fields of the period choice,
 * whole hours plus an index into MinuteItems. It also checks the ten-minute floor and the two
 * write requests built from a chosen period and limit.
 */
#include "app/ParamChoice.h"

#include "app/ModBusThread.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

TEST(ParamChoice, PeriodFieldsLookUpTheMinuteItem) {
    // The item is the number of tens of minutes left after the hours, so 150 is 2 h and item 3.
    // Minutes that are not whole tens (35, 59), zero and negatives give {0, 0}; 1440 gives 24
    // hours.
    struct Case {
        int minutes;
        TSwitchingPeriodFields fields;
    } cases[] = {
        {150, {2, 3}}, {1430, {23, 5}}, {120, {2, 0}}, {30, {0, 3}},    {35, {0, 0}},
        {10, {0, 1}},  {0, {0, 0}},     {59, {0, 0}},  {1440, {24, 0}}, {-30, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SwitchingPeriodFields(c.minutes), c.fields) << c.minutes;
    }
}

TEST(ParamChoice, FieldsStandForTheirMinutes) {
    struct Case {
        TSwitchingPeriodFields fields;
        int minutes;
    } cases[] = {{{23, 5}, 1430}, {{2, 3}, 150}, {{0, 1}, 10}, {{0, 0}, 0}, {{1, 0}, 60}};
    for (const auto& c : cases) {
        EXPECT_EQ(SwitchingPeriodMinutes(c.fields), c.minutes) << c.minutes;
    }
}

TEST(ParamChoice, TheShortestPeriodIsTenMinutes) {
    struct Case {
        TSwitchingPeriodFields fields;
        TSwitchingPeriodFields kept;
    } cases[] = {
        {{0, 0}, {0, 1}}, {{0, 1}, {0, 1}}, {{0, 5}, {0, 5}}, {{1, 0}, {1, 0}}, {{23, 0}, {23, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithTenMinuteMinimum(c.fields), c.kept)
            << c.fields.Hours << " h, item " << c.fields.MinutesItem;
    }
}

TEST(ParamChoice, WritesThePeriodThenTheLimit) {
    const auto write = [](std::uintptr_t reg, std::intptr_t value) {
        return TThreadMessage{TModBusThread::WriteRegisterMessage, reg, value};
    };
    struct Case {
        TSwitchingPeriodFields period;
        int limit;
        std::array<TThreadMessage, 2> writes;
    } cases[] = {
        {{23, 5}, 40, {write(14, 1430), write(10, 40)}},
        {{2, 3}, 20, {write(14, 150), write(10, 20)}},
        {{0, 0}, 25, {write(14, 10), write(10, 25)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParameterWrites(c.period, c.limit), c.writes) << c.writes[0].LParam;
    }
}

TEST(ParamChoice, MinuteItemsAreTensOfMinutes) {
    // Each MinuteItems label must read as the minutes its index stands for, tying the shown texts
    // to the conversion.
    for (std::size_t item = 0; item < MinuteItems.size(); ++item) {
        EXPECT_EQ(SwitchingPeriodMinutes({0, int(item)}),
                  std::stoi(std::string(MinuteItems[item])));
    }
}

} // namespace
} // namespace korvinta
