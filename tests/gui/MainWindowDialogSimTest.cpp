// The dialogs of the main window against korvinta-sim: the controller's parameters written and
// read back, and a new poll period reaching the running polling thread.

#include "WindowFixture.h"
#include "app/AccountLogin.h"
#include "app/JournalDatabase.h"
#include "sim/SimProcess.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <functional>

namespace korvinta::test {
namespace {

class MainWindowDialogSimTest : public WindowTest {
protected:
    void SetUp() override {
        SetSerialPortList(std::make_shared<const TSystemSerialPortList>("/sys/class/tty", "/dev",
                                                                        folder_.Path()));
    }
    void TearDown() override {
        window_.reset();
        sim_.Stop();
        WindowTest::TearDown();
    }

    std::string Link() const { return (folder_.Path() / "ttyV0").string(); }

    // The simulator with one air conditioner, the window connected to it with this period.
    void Connect(const std::string& refreshTime, const std::string& measure) {
        ASSERT_TRUE(sim_.Start({"--link", Link(), "--speed", "0", "--conditioners", "1"}));
        WriteSettingsFile("[Connection]\nCOMPortName=" + Link() + "\nRefreshTime=" + refreshTime +
                          "\nRefreshTimeMeasure=" + measure + "\n");
        OpenWindow();
        ASSERT_EQ(Find<QComboBox>("CBCOMPortName")->currentText().toStdString(), Link());
        Find<QPushButton>("BConnect")->click();
        ASSERT_NE(window_->PollingThread(), nullptr);
        ASSERT_TRUE(WaitForCycles(1));
    }

    std::size_t Cycles() const {
        const std::vector<std::string> events = JournalEvents();
        return static_cast<std::size_t>(
            std::count(events.begin(), events.end(), std::string("Запрос параметров")));
    }
    bool WaitForCycles(std::size_t count) {
        return ServeUntil([&] { return Cycles() >= count; });
    }

    // Opens the dialog of a menu item and lets `fill` work in it while it is shown.
    void WithDialog(const char* action, const std::function<void(QDialog&)>& fill) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shown = true;
            fill(*dialog);
        });
        Find<QAction>(action)->trigger();
        EXPECT_TRUE(shown) << action;
    }

    SimProcess sim_;
};

TEST_F(MainWindowDialogSimTest, ParametersAreWrittenReadBackAndAudited) {
    ASSERT_NO_FATAL_FAILURE(Connect("10", "0"));
    EXPECT_EQ(Find<QLabel>("SwitchingPeriod")->text().toStdString(), "1 ч 0 мин");
    const std::string oldLimit = Find<QLabel>("LimitingTemperature")->text().toStdString();
    ASSERT_NE(oldLimit, "33 °C");
    const std::size_t before = Cycles();
    WithDialog("MIParam", [](QDialog& dialog) {
        dialog.findChild<QSpinBox*>("SEHours")->setValue(2);
        dialog.findChild<QComboBox*>("CBMins")->setCurrentText("30");
        dialog.findChild<QSpinBox*>("SELimitingTemperature")->setValue(33);
        dialog.findChild<QPushButton*>("BOK")->click();
    });
    // The writes are taken in the wait phase, and the cycle that follows reads them back.
    ASSERT_TRUE(WaitForCycles(before + 1));
    EXPECT_EQ(Find<QLabel>("SwitchingPeriod")->text().toStdString(), "2 ч 30 мин");
    EXPECT_EQ(window_->SwitchingPeriodTag(), 150);
    EXPECT_EQ(Find<QLabel>("LimitingTemperature")->text().toStdString(), "33 °C");
    EXPECT_EQ(JournalCell(0, 11), "33");

    // Who changed what, from what, just below the cycle that read it back; and in the store.
    const std::string by = " (" + AccountLogin() + ")";
    const std::vector<std::string> audit{
        "Изменена предельная температура: " + oldLimit + " → 33 °C" + by,
        "Изменён период переключения: 1 ч 0 мин → 2 ч 30 мин" + by};
    EXPECT_EQ(JournalCell(1, 1), audit[0]);
    EXPECT_EQ(JournalCell(2, 1), audit[1]);
    window_.reset(); // the store is written out
    const auto stored = TJournalDatabase(StorePath(), TJournalDatabase::ReadOnly)
                            .Entries(0, std::time(nullptr) + 1, TJournalOrder::NewestFirst);
    std::vector<std::pair<TJournalEventKind, std::string>> storedAudit;
    for (const auto& entry : stored) {
        if (entry.Kind == jeLimitChanged || entry.Kind == jeSwitchPeriodChanged) {
            storedAudit.emplace_back(entry.Kind, entry.Event);
        }
    }
    EXPECT_EQ(storedAudit, (std::vector<std::pair<TJournalEventKind, std::string>>{
                               {jeLimitChanged, audit[0]}, {jeSwitchPeriodChanged, audit[1]}}));
}

TEST_F(MainWindowDialogSimTest, NewPeriodStartsACycleAtOnceAndIsStored) {
    // Two minutes between cycles: a second cycle soon after can only come from the new period.
    ASSERT_NO_FATAL_FAILURE(Connect("2", "1"));
    const std::size_t before = Cycles();
    WithDialog("MIConfig", [](QDialog& dialog) {
        dialog.findChild<QSpinBox*>("SERefreshTime")->setValue(1);
        dialog.findChild<QPushButton*>("BOK")->click();
    });
    EXPECT_EQ(window_->Settings().RefreshTime, 1u);
    EXPECT_EQ(window_->Settings().RefreshTimeMeasure, 1u);
    ASSERT_TRUE(ServeUntil([&] { return Cycles() > before; }, std::chrono::seconds(60)));
    window_->close();
    const std::string file = ReadSettingsFile();
    EXPECT_NE(file.find("RefreshTime=1\n"), std::string::npos) << file;
    EXPECT_NE(file.find("RefreshTimeMeasure=1\n"), std::string::npos) << file;
}

} // namespace
} // namespace korvinta::test
