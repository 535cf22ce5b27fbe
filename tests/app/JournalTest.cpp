/*
 * Checks the journal model that the exports read from. It covers the fixed column captions, the
 * time-stamp text, the text each event kind produces, and the thirteen cells a row yields with and
 * without controller parameters. Entries go in through TJournal::Add(time, event, params) and come
 * back through Cell, EventText and Entry, where row 0 is the entry added last. Tests built on the
 * Journal fixture format times in UTC for as long as the fixture lives. TextOfEveryKind uses a
 * plain TEST because it formats no time.
 */
#include "app/Journal.h"

#include "app/UtcZone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvinta {
namespace {

// Time stamps in UTC, so the expected texts do not depend on the machine's zone.
class Journal : public ::testing::Test {
private:
    UtcZone zone_;
};

// Reads columns 0 to JournalColumnCount-1 of one row in order, so a whole row can be compared with
// a single vector.
std::vector<std::string> Row(const TJournal& journal, std::size_t row) {
    std::vector<std::string> cells;
    for (int column = 0; column < JournalColumnCount; ++column) {
        cells.push_back(journal.Cell(row, column));
    }
    return cells;
}

TEST_F(Journal, Captions) {
    // The order here is the cell order of every row: time, event, the nine air conditioners, then
    // the limit and the sensor temperature.
    const std::array<std::string, JournalColumnCount> expected = {
        "Дата / Время",          "Событие",       "Кондиционер 1", "Кондиционер 2",
        "Кондиционер 3",         "Кондиционер 4", "Кондиционер 5", "Кондиционер 6",
        "Кондиционер 7",         "Кондиционер 8", "Кондиционер 9", "Температура предельная",
        "Температура по датчику"};
    EXPECT_EQ(JournalCaptions(), expected);
}

// Time 0 in UTC is midnight of the epoch's first day, so the time part is all zeros; the date and
// the time are joined by one blank.
TEST_F(Journal, TimeTextIsDateBlankTime) {
    // The C locale's short date and long time.
    EXPECT_EQ(JournalTimeText(0), "01/01/70 00:00:00");
    EXPECT_EQ(JournalTimeText(1797431103), "12/16/26 14:25:03");
}

TEST(JournalEvent, TextOfEveryKind) {
    struct Case {
        TJournalEventKind Kind;
        std::string Text; // for the subject "/dev/ttyV0"
        bool NamesSubject;
    };
    // There is one case per kind, in enum order. Kinds that name the subject append it to their
    // own words, and the rest ignore it. jeOther gives an empty text, and jePortRestored yields
    // the same text as jeConnected.
    const std::vector<Case> cases = {
        {jeOther, "", false},
        {jeStart, "Запуск программы", false},
        {jeConnected, "Подключение к /dev/ttyV0", true},
        {jeConnectFailed, "Ошибка подключения к /dev/ttyV0", true},
        {jeDisconnected, "Отключение от /dev/ttyV0", true},
        {jeRequest, "Запрос параметров", false},
        {jeRequestFailed, "Ошибка запроса параметров", false},
        {jePortLost, "Потеря связи с /dev/ttyV0", true},
        {jePortRestored, "Подключение к /dev/ttyV0", true},
        {jeSoundLost, "Нет звука: /dev/ttyV0", true},
        {jeSoundBack, "Звуковая система доступна", false},
        {jeAlarmAcknowledged, "Тревога квитирована: /dev/ttyV0", true},
        {jeSwitchPeriodChanged, "Изменён период переключения: /dev/ttyV0", true},
        {jeLimitChanged, "Изменена предельная температура: /dev/ttyV0", true},
        {jeSwitchPeriodWriteFailed, "Ошибка записи периода переключения: /dev/ttyV0", true},
        {jeLimitWriteFailed, "Ошибка записи предельной температуры: /dev/ttyV0", true},
    };
    // This fails as soon as a kind is added without a case here, since the list must be exactly
    // JournalEventKindCount long.
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(JournalEventKindCount));
    for (const Case& c : cases) {
        // The third argument reaches the event's last field unchanged for every kind, as the
        // expected TJournalEvent shows.
        const TJournalEvent event = JournalEvent(c.Kind, "/dev/ttyV0", "why");
        EXPECT_EQ(event, (TJournalEvent{c.Kind, c.Text, "why"})) << c.Text;
        // NamesSubject is true exactly for the kinds whose expected text contains /dev/ttyV0.
        EXPECT_EQ(JournalEventNamesSubject(c.Kind), c.NamesSubject) << c.Text;
    }
}

TEST_F(Journal, StartsEmpty) {
    TJournal journal;
    EXPECT_TRUE(journal.Empty());
    EXPECT_EQ(journal.Count(), 0u);
}

TEST_F(Journal, EntryWithoutDataHasElevenEmptyCells) {
    TJournal journal;
    // A null parameter pointer leaves HasData false and the eleven cells after the event empty,
    // but the row still reports all thirteen columns.
    journal.Add(0, JournalEvent(jeStart), nullptr);
    ASSERT_EQ(journal.Count(), 1u);
    const std::vector<std::string> expected = {
        "01/01/70 00:00:00", "Запуск программы", "", "", "", "", "", "", "", "", "", "", ""};
    EXPECT_EQ(Row(journal, 0), expected);
    EXPECT_FALSE(journal.Entry(0).HasData);
    EXPECT_EQ(journal.EventText(0), "Запуск программы");
}

TEST_F(Journal, EntryWithDataFillsAllNineConditioners) {
    TSRCParams params;
    params.ConditionerCount = 3;
    params.LimitTemperature = 40;
    params.ExternalTemperature = -7;
    params.InternalTemperature = 23;
    // Conditioners[1] to [9] fill columns 2 to 10 whatever ConditionerCount says. State 1 shows as
    // on, 2 as an error, 255 and 253 as the two link texts, and untouched units as off. A state
    // without its own text, such as 3, comes out as eight digits with leading zeros.
    params.Conditioners[1].UnitState = 1;
    params.Conditioners[2].UnitState = 2;
    params.Conditioners[3].UnitState = 255;
    // Above ConditionerCount: values an earlier cycle left behind, or zeros.
    params.Conditioners[5].UnitState = 253;
    params.Conditioners[9].UnitState = 3;

    TJournal journal;
    // SensorMode keeps its default here, which puts the external -7 rather than the internal 23 in
    // the last column.
    journal.Add(60, JournalEvent(jeRequest), &params);
    const std::vector<std::string> expected = {"01/01/70 00:01:00",
                                               "Запрос параметров",
                                               "Включён",
                                               "Ошибка",
                                               "Нет связи",
                                               "Выключен",
                                               "Ошибка связи",
                                               "Выключен",
                                               "Выключен",
                                               "Выключен",
                                               "00000003",
                                               "40",
                                               "-7"};
    EXPECT_EQ(Row(journal, 0), expected);
}

TEST_F(Journal, SensorColumnFollowsSensorMode) {
    struct Case {
        std::uint8_t SensorMode;
        std::string Sensor;
    };
    // Mode 1 ("external only") still shows the internal sensor here.
    const std::vector<Case> cases = {{0, "-12"}, {1, "31"}, {2, "31"}};
    for (const auto& c : cases) {
        TSRCParams params;
        params.SensorMode = c.SensorMode;
        params.ExternalTemperature = -12;
        params.InternalTemperature = 31;
        TJournal journal;
        journal.Add(0, JournalEvent(jeRequest), &params);
        EXPECT_EQ(journal.Cell(0, JournalSensorColumn), c.Sensor) << int(c.SensorMode);
    }
}

TEST_F(Journal, TemperaturesKeepTheirFullRange) {
    TSRCParams params;
    // The two ends of the signed 16-bit range come through without clipping or wrapping.
    params.LimitTemperature = -32768;
    params.ExternalTemperature = 32767;
    TJournal journal;
    journal.Add(0, JournalEvent(jeRequest), &params);
    EXPECT_EQ(journal.Cell(0, JournalLimitColumn), "-32768");
    EXPECT_EQ(journal.Cell(0, JournalSensorColumn), "32767");
}

TEST_F(Journal, NewestFirst) {
    TJournal journal;
    // Each Add puts its entry at row 0, so the time-3 entry ends up first and the time-1 entry
    // last; EventText uses the same numbering.
    journal.Add(1, JournalEvent(jeConnected, "/dev/ttyV0"), nullptr);
    journal.Add(2, JournalEvent(jeRequestFailed), nullptr);
    journal.Add(3, JournalEvent(jeConnected, "/dev/ttyV0"), nullptr);
    ASSERT_EQ(journal.Count(), 3u);
    EXPECT_EQ(journal.Cell(0, 0), "01/01/70 00:00:03");
    EXPECT_EQ(journal.Cell(1, 1), "Ошибка запроса параметров");
    EXPECT_EQ(journal.Cell(2, 0), "01/01/70 00:00:01");
    EXPECT_EQ(journal.EventText(0), "Подключение к /dev/ttyV0");
    EXPECT_EQ(journal.EventText(2), "Подключение к /dev/ttyV0");
}

TEST_F(Journal, ClearEmptiesAndAcceptsNewEntries) {
    TJournal journal;
    journal.Add(1, JournalEvent(jeStart), nullptr);
    journal.Add(2, JournalEvent(jeConnected, "/dev/ttyV0"), nullptr);
    journal.Clear();
    EXPECT_TRUE(journal.Empty());
    TSRCParams params;
    // After Clear, entries are taken as before. A default TSRCParams gives conditioner 1 the same
    // off text as the untouched units in the earlier test.
    journal.Add(3, JournalEvent(jeRequest), &params);
    ASSERT_EQ(journal.Count(), 1u);
    EXPECT_EQ(journal.EventText(0), "Запрос параметров");
    EXPECT_EQ(journal.Cell(0, 2), "Выключен");
}

TEST_F(Journal, CopyIsIndependent) {
    TJournal journal;
    journal.Add(1, JournalEvent(jeStart), nullptr);
    // The copy is a snapshot: entries added to the original afterwards change neither its count
    // nor its rows.
    const TJournal snapshot = journal;
    journal.Add(2, JournalEvent(jeDisconnected, "/dev/ttyV0"), nullptr);
    ASSERT_EQ(snapshot.Count(), 1u);
    EXPECT_EQ(snapshot.EventText(0), "Запуск программы");
    EXPECT_EQ(journal.Count(), 2u);
}

} // namespace
} // namespace korvinta
