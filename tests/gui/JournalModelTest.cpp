// The journal list's model: newest first, the colours of the journal, clearing.

#include "gui/JournalModel.h"

#include "app/JournalEvent.h"
#include "gui/JournalCellDelegate.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvinta::test {
namespace {

QColor Colour(const QVariant& value) {
    return value.value<QBrush>().color();
}

TSRCParams Record(std::int32_t state1, std::int16_t limit, std::int16_t external) {
    TSRCParams params;
    params.ConditionerCount = 3;
    params.LimitTemperature = limit;
    params.ExternalTemperature = external;
    params.InternalTemperature = 0;
    params.SensorMode = 0;
    params.Conditioners[1].UnitState = state1;
    params.Conditioners[2].UnitState = 1;
    params.Conditioners[3].UnitState = 253;
    return params;
}

TEST(JournalModelTest, EntriesGoOnTopAndAreColoured) {
    JournalModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.Add(1000, JournalEvent(jeStart), nullptr);
    const TSRCParams hot = Record(0, 40, 41);
    model.Add(2000, JournalEvent(jeRequest), &hot);
    model.Add(3000, JournalEvent(jeRequestFailed), nullptr);
    const TSRCParams cool = Record(255, 40, 40);
    model.Add(4000, JournalEvent(jeRequest), &cool);

    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(inserted.count(), 4);
    for (const QList<QVariant>& signal : inserted) {
        EXPECT_EQ(signal.at(1).toInt(), 0); // always at the top
    }
    const auto cell = [&](int row, int column) {
        return model.index(row, column).data().toString().toStdString();
    };
    EXPECT_EQ(cell(0, 1), "Запрос параметров");
    EXPECT_EQ(cell(1, 1), "Ошибка запроса параметров");
    EXPECT_EQ(cell(3, 1), "Запуск программы");
    EXPECT_EQ(cell(2, 2), "Выключен");
    EXPECT_EQ(cell(2, 3), "Включён");
    EXPECT_EQ(cell(2, 4), "Ошибка связи");
    EXPECT_EQ(cell(2, 11), "40");
    EXPECT_EQ(cell(2, 12), "41");

    // The event cell of a failed cycle is on red; the others are not coloured.
    EXPECT_EQ(Colour(model.index(1, 1).data(Qt::BackgroundRole)), QColor(255, 0, 0));
    EXPECT_FALSE(model.index(0, 1).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.index(3, 1).data(Qt::BackgroundRole).isValid());
    // State texts.
    EXPECT_EQ(Colour(model.index(2, 2).data(Qt::ForegroundRole)), QColor(128, 128, 0));
    EXPECT_EQ(Colour(model.index(2, 3).data(Qt::ForegroundRole)), QColor(0, 128, 0));
    EXPECT_EQ(Colour(model.index(2, 4).data(Qt::ForegroundRole)), QColor(255, 0, 0));
    EXPECT_EQ(Colour(model.index(0, 2).data(Qt::ForegroundRole)), QColor(255, 0, 0));
    // The sensor against the limit: 41 above 40 is red, 40 and 40 is not.
    EXPECT_EQ(Colour(model.index(2, 12).data(Qt::ForegroundRole)), QColor(255, 0, 0));
    EXPECT_FALSE(model.index(0, 12).data(Qt::ForegroundRole).isValid());
    // Air-conditioner and temperature columns are centred, the time and event are not.
    EXPECT_EQ(model.index(0, 5).data(Qt::TextAlignmentRole).toInt(), Qt::AlignCenter);
    EXPECT_FALSE(model.index(0, 1).data(Qt::TextAlignmentRole).isValid());
}

TEST(JournalModelTest, ClearingEmptiesTheListAndItTakesNewEntries) {
    JournalModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int i = 0; i < 5; ++i) {
        model.Add(1000 + i, JournalEvent(jeRequest), nullptr);
    }
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    model.Add(2000, JournalEvent(jeDisconnected, "/dev/ttyUSB0"), nullptr);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 1).data().toString().toStdString(), "Отключение от /dev/ttyUSB0");
}

// The list keeps each entry's laid-out text by its key: a key follows its entry down the list and
// never names another entry, not even after clearing.
TEST(JournalModelTest, EachEntryKeepsAKeyOfItsOwn) {
    JournalModel model;
    const auto key = [&model](int row) {
        return model.index(row, 0).data(JournalCellDelegate::EntryKeyRole).toULongLong();
    };
    model.Add(1000, JournalEvent(jeStart), nullptr);
    const auto first = key(0);
    model.Add(1001, JournalEvent(jeStart), nullptr);
    EXPECT_EQ(key(1), first) << "moved down with its entry";
    EXPECT_NE(key(0), first);
    EXPECT_EQ(model.index(0, 1).data(JournalCellDelegate::EntryKeyRole), QVariant(key(0)))
        << "one key for the whole row";
    const auto newest = key(0);
    model.Clear();
    model.Add(1002, JournalEvent(jeStart), nullptr);
    EXPECT_NE(key(0), first);
    EXPECT_NE(key(0), newest);
}

} // namespace
} // namespace korvinta::test
