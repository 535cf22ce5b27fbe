// The bus monitor page and its list, offscreen, fed through the IO monitor by hand.

#include "app/BusMonitorText.h"
#include "gui/BusMonitorModel.h"
#include "gui/BusMonitorPage.h"
#include "platform/FileText.h"
#include "platform/TempFolder.h"
#include "ports/IOMonitor.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace korvinta {
namespace {

// A transmitted line whose only byte is `byte`, and which carries the same value in the last field
// of its time stamp, so each row can be told apart. Line(0xC8) is shown as "12:04:31.200", since
// 0xC8 is 200. `ok` chooses both the result text and the success flag.
TBusMonitorLine Line(std::uint8_t byte, bool ok = true) {
    return {EncodeDateTime(2026, 3, 2, 12, 4, 31, byte),
            true,
            {byte},
            ok ? "успешно" : "ошибка CRC",
            ok};
}

// The first byte of every row, in row order; at(0) throws on a line that has no bytes.
std::vector<std::uint8_t> FirstBytes(const BusMonitorModel& model) {
    std::vector<std::uint8_t> bytes;
    for (int row = 0; row < model.rowCount(); ++row) {
        bytes.push_back(model.Line(row).Bytes.at(0));
    }
    return bytes;
}

TEST(BusMonitorModelTest, KeepsTheNewestLinesInOrder) {
    // Room for three lines: after 1, 2, 3 and 4 the oldest line, 1, is dropped, and five lines
    // appended at once leave only their last three, 8, 9 and 10.
    BusMonitorModel model(nullptr, 3);
    // In Fatal mode the tester checks the model's signals and indexes on every change and aborts
    // the test at the first inconsistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.Append({Line(1), Line(2)});
    EXPECT_EQ(FirstBytes(model), (std::vector<std::uint8_t>{1, 2}));
    model.Append({Line(3), Line(4)});
    EXPECT_EQ(FirstBytes(model), (std::vector<std::uint8_t>{2, 3, 4}));
    model.Append({Line(5)});
    EXPECT_EQ(FirstBytes(model), (std::vector<std::uint8_t>{3, 4, 5}));
    model.Append({Line(6), Line(7), Line(8), Line(9), Line(10)});
    EXPECT_EQ(FirstBytes(model), (std::vector<std::uint8_t>{8, 9, 10}));
    EXPECT_EQ(model.Lines().size(), 3u);
    EXPECT_EQ(model.Lines().front().Bytes, BYTES{8});
    // After Clear, the next Append starts again from an empty list.
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    model.Append({Line(11)});
    EXPECT_EQ(FirstBytes(model), (std::vector<std::uint8_t>{11}));
}

TEST(BusMonitorModelTest, HoldsTenThousandLinesByDefault) {
    BusMonitorModel model;
    // 10001 lines are one more than the default room, so the first is dropped and the distinct
    // last one ends up at row 9999.
    std::vector<TBusMonitorLine> lines(10001, Line(1));
    lines.back() = Line(2);
    model.Append(std::move(lines));
    EXPECT_EQ(model.rowCount(), 10000);
    EXPECT_EQ(model.Line(9999).Bytes, BYTES{2});
}

TEST(BusMonitorModelTest, ShowsTheColumns) {
    BusMonitorModel model;
    model.Append({Line(0xC8), Line(7, false)});
    const auto text = [&model](int row, int column) {
        return model.index(row, column).data().toString().toStdString();
    };
    EXPECT_EQ(text(0, BusMonitorModel::TimeColumn), "12:04:31.200");
    EXPECT_EQ(text(0, BusMonitorModel::DirectionColumn), "передано");
    EXPECT_EQ(text(0, BusMonitorModel::BytesColumn), "C8");
    EXPECT_EQ(text(0, BusMonitorModel::ResultColumn), "успешно");
    EXPECT_EQ(text(1, BusMonitorModel::ResultColumn), "ошибка CRC");
    // A successful line has no foreground colour; a failed one, in row 1, is shown in red.
    EXPECT_FALSE(model.index(0, BusMonitorModel::ResultColumn).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.index(1, BusMonitorModel::ResultColumn)
                  .data(Qt::ForegroundRole)
                  .value<QBrush>()
                  .color(),
              QColor(255, 0, 0));
    EXPECT_EQ(model.headerData(BusMonitorModel::BytesColumn, Qt::Horizontal, Qt::DisplayRole)
                  .toString()
                  .toStdString(),
              "Байты");
}

class BusMonitorPageTest : public ::testing::Test {
protected:
    // One exchange as the port would record it.
    void RecordExchange() {
        // A write of eight bytes that succeeds, followed by a read that times out. The page shows
        // this as two rows: the bytes sent, then the timeout.
        TIOPacket packet;
        packet.WriteBuffer = {1, 3, 0, 8, 0, 1, 5, 0xC8};
        packet.BytesToWrite = 8;
        packet.WriteResult = iorOK;
        packet.ReadResult = iorTimeOut;
        monitor_->Record(iocWriteRead, packet);
    }

    // Monitor records reach the page through the event loop, so the tests spin it for up to 10 s
    // until the condition holds.
    static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }

    std::string Status() const {
        return page_.findChild<QLabel*>("BusMonitorStatus")->text().toStdString();
    }

    // Declared before page_, so the monitor already exists when page_ is built from it in member
    // order.
    std::shared_ptr<TIOMonitor> monitor_ = std::make_shared<TIOMonitor>();
    BusMonitorPage page_{monitor_};
    TempFolder folder_;
};

// The monitor listens only while the page is both visible and not paused.
TEST_F(BusMonitorPageTest, ListensOnlyWhileShownAndNotPaused) {
    EXPECT_FALSE(monitor_->Listening());
    page_.show();
    EXPECT_TRUE(monitor_->Listening());
    auto* pause = page_.findChild<QPushButton*>("BBusPause");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->text().toStdString(), "Пауза");
    pause->click();
    EXPECT_FALSE(monitor_->Listening());
    pause->click();
    EXPECT_TRUE(monitor_->Listening());
    page_.hide();
    EXPECT_FALSE(monitor_->Listening());
}

TEST_F(BusMonitorPageTest, ListsWhatThePortRecordsAndClears) {
    page_.show();
    RecordExchange();
    ASSERT_TRUE(WaitFor([this] { return page_.Model().rowCount() == 2; }));
    EXPECT_EQ(BusMonitorBytesText(page_.Model().Line(0).Bytes), "01 03 00 08 00 01 05 C8");
    EXPECT_EQ(page_.Model().Line(1).Result, "тайм-аут: нет ответа");
    page_.findChild<QPushButton*>("BBusClear")->click();
    EXPECT_EQ(page_.Model().rowCount(), 0);
}

TEST_F(BusMonitorPageTest, SaysWhenThePortHadToDropCommands) {
    // A monitor that holds a single command: of the three recorded, one reaches the list and the
    // other two are counted as dropped.
    auto small = std::make_shared<TIOMonitor>(1);
    BusMonitorPage page(small);
    page.show();
    TIOPacket packet;
    packet.WriteBuffer = {1};
    packet.BytesToWrite = 1;
    for (int n = 0; n < 3; ++n) {
        small->Record(iocWrite, packet);
    }
    ASSERT_TRUE(WaitFor([&page] { return page.Model().rowCount() == 1; }));
    EXPECT_EQ(page.findChild<QLabel*>("BusMonitorStatus")->text().toStdString(),
              "Пропущено команд порта: 2");
}

TEST_F(BusMonitorPageTest, SavesTheListToATextFile) {
    page_.show();
    RecordExchange();
    ASSERT_TRUE(WaitFor([this] { return page_.Model().rowCount() == 2; }));
    // SaveFinished carries success as its first argument; the save runs asynchronously, hence the
    // wait below.
    QSignalSpy finished(&page_, &BusMonitorPage::SaveFinished);
    const std::filesystem::path file = folder_.Path() / "Обмен.txt";
    page_.SaveTo(QString::fromStdString(file.string()));
    ASSERT_TRUE(WaitFor([&finished] { return finished.count() == 1; }));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    // The file holds exactly the text BusMonitorFileText makes from the model's lines.
    EXPECT_EQ(ReadFileText(file), BusMonitorFileText(page_.Model().Lines()));
    EXPECT_EQ(Status(), "Сохранено в «" + file.string() + "»");
}

TEST_F(BusMonitorPageTest, ASaveThatFailsSaysWhyInRussian) {
    // A folder that cannot exist: its parent is a file.
    std::ofstream(folder_.Path() / "file") << "x";
    const std::filesystem::path file = folder_.Path() / "file" / "Обмен.txt";
    QSignalSpy finished(&page_, &BusMonitorPage::SaveFinished);
    page_.SaveTo(QString::fromStdString(file.string()));
    ASSERT_TRUE(WaitFor([&finished] { return finished.count() == 1; }));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    // rfind(prefix, 0) == 0 tests that the status begins with the prefix; the next check requires
    // a reason after it.
    EXPECT_EQ(Status().rfind("Не удалось сохранить «" + file.string() + "»: ", 0), 0u) << Status();
    EXPECT_GT(Status().size(), ("Не удалось сохранить «" + file.string() + "»: ").size());
}

} // namespace
} // namespace korvinta
