// "Поиск СРК" against korvinta-sim, which answers only at its own speed: found through the
// window and put into the connection fields, a silent line, cancelling, and a connection open.

#include "WindowFixture.h"
#include "gui/ControllerSearchDialog.h"
#include "sim/SimProcess.h"

#include <QAction>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;

class ControllerSearchSimTest : public WindowTest {
protected:
    // The window is destroyed first, so anything it holds open on the link is gone before the
    // simulator stops.
    void TearDown() override {
        window_.reset();
        sim_.Stop();
        WindowTest::TearDown();
    }

    // The link path is inside the test folder; the simulator is given it with --link.
    std::string Link() const { return (folder_.Path() / "ttyV0").string(); }

    // Only this speed, 19200, and the given address answer. The ASSERT inside means callers wrap
    // this in ASSERT_NO_FATAL_FAILURE.
    void StartSim(const std::string& address) {
        ASSERT_TRUE(sim_.Start({"--link", Link(), "--speed", "0", "--baud", "19200",
                                "--strict-baud", "--address", address}));
    }

    // A search on the simulator's link over the given speeds, with addresses up to lastAddress.
    TControllerSearchParams Params(std::vector<TSerialBaudRate> speeds,
                                   std::uint32_t lastAddress) const {
        TControllerSearchParams params;
        params.PortName = Link();
        params.BaudRates = std::move(speeds);
        params.LastAddress = lastAddress;
        return params;
    }

    // A failed lookup is recorded as a test failure, but null is still returned, so callers must
    // not rely on the result.
    template <class T> static T* In(QWidget& dialog, const char* name) {
        T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static std::string StateText(QWidget& dialog) {
        return In<QLabel>(dialog, "SearchState")->text().toStdString();
    }

    SimProcess sim_;
};

TEST_F(ControllerSearchSimTest, FoundSpeedAndAddressGoIntoTheConnectionFields) {
    ASSERT_NO_FATAL_FAILURE(StartSim("37"));
    SetSerialPortList(std::make_shared<const FixedPortList>(std::vector<std::string>{Link()}));
    WriteSettingsFile("[Connection]\nCOMPortName=" + Link() + "\nBaudRate=38400\n");
    OpenWindow();
    ASSERT_EQ(Find<QComboBox>("CBCOMPortName")->currentText().toStdString(), Link());

    // The dialog is modal: it is looked at and answered from the event loop it runs.
    std::string shown;
    // Set once the dialog has been answered, so later timer ticks leave it alone while it closes.
    bool answered = false;
    QTimer watch;
    watch.setInterval(50);
    // Without an answer within a minute the dialog is rejected, so the test ends instead of
    // hanging in the modal loop.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<ControllerSearchDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || answered) {
            return;
        }
        if (In<QPushButton>(*dialog, "BSearchUse")->isVisible()) {
            shown = StateText(*dialog);
            answered = true;
            In<QPushButton>(*dialog, "BSearchUse")->click();
        } else if (std::chrono::steady_clock::now() > deadline) {
            answered = true;
            dialog->reject();
        }
    });
    watch.start();
    QAction* search = Find<QAction>("MISearch");
    ASSERT_TRUE(search->isEnabled());
    // trigger returns only after the modal dialog has closed, so the timer is stopped only after
    // that.
    search->trigger();
    watch.stop();

    // The found speed and address match what StartSim gave the simulator, 19200 and 37.
    EXPECT_EQ(shown, "СРК найден: скорость 19200, адрес 37 (кондиционеров: 3).\n"
                     "Подставить их в параметры подключения?");
    EXPECT_EQ(Find<QComboBox>("CBBaudRate")->currentText().toStdString(), "19200");
    EXPECT_EQ(Find<QSpinBox>("SEModBusAddress")->value(), 37);
    EXPECT_EQ(Find<QComboBox>("CBCOMPortName")->currentText().toStdString(), Link());

    // What was found connects; no search while connected.
    Find<QPushButton>("BConnect")->click();
    // Connecting starts the polling thread, and the search is disabled while it runs.
    ASSERT_NE(window_->PollingThread(), nullptr);
    EXPECT_FALSE(search->isEnabled());
    // The connection is counted as working once the journal records a parameter request.
    ASSERT_TRUE(ServeUntil([&] {
        const auto events = JournalEvents();
        return std::find(events.begin(), events.end(), "Запрос параметров") != events.end();
    }));
    Find<QPushButton>("BDisconnect")->click();
    ASSERT_TRUE(ServeUntil([&] { return window_->PollingThread() == nullptr; }));
    EXPECT_TRUE(search->isEnabled());
}

TEST_F(ControllerSearchSimTest, ASilentLineEndsWithNotFound) {
    ASSERT_NO_FATAL_FAILURE(StartSim("3"));
    ASSERT_EQ(sim_.Command("silent on"), "ok");
    // Two speeds, with addresses up to 5, on a line that never answers.
    ControllerSearchDialog dialog(Params({br19200, br38400}, 5), nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Поиск СРК");
    ASSERT_TRUE(ServeUntil([&] {
        return !dialog.Searching() && !StateText(dialog).empty() &&
               In<QPushButton>(dialog, "BSearchClose")->isVisible();
    }));
    EXPECT_EQ(StateText(dialog), "СРК не найден");
    EXPECT_FALSE(dialog.Found());
    EXPECT_FALSE(In<QPushButton>(dialog, "BSearchUse")->isVisible());
    EXPECT_FALSE(In<QPushButton>(dialog, "BSearchCancel")->isVisible());
    const QProgressBar* progress = In<QProgressBar>(dialog, "SearchProgress");
    // 10 tries in all: two speeds times five addresses, each try made without an answer.
    EXPECT_EQ(progress->value(), 10);
    EXPECT_EQ(progress->maximum(), 10);
}

TEST_F(ControllerSearchSimTest, CancellingStopsTheSearchAndClosesTheDialog) {
    ASSERT_NO_FATAL_FAILURE(StartSim("99"));
    // Six speeds up to address 100; the answering speed, 19200, comes third, so the search is
    // still running at 1200 when it is cancelled.
    ControllerSearchDialog dialog(Params({br1200, br38400, br19200, br9600, br4800, br2400}, 100),
                                  nullptr);
    dialog.show();
    ASSERT_TRUE(
        ServeUntil([&] { return In<QProgressBar>(dialog, "SearchProgress")->value() >= 2; }, 30s));
    EXPECT_EQ(StateText(dialog).rfind("Скорость 1200, адрес ", 0), 0u) << StateText(dialog);
    const auto asked = std::chrono::steady_clock::now();
    In<QPushButton>(dialog, "BSearchCancel")->click();
    ASSERT_TRUE(ServeUntil([&] { return !dialog.isVisible(); }, 10s));
    // A try lasts well under a second; the bound leaves room for a loaded machine, and is still
    // far below the minute the whole search would take.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s) << "within a try or so";
    EXPECT_FALSE(dialog.Searching());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.Found());
}

TEST_F(ControllerSearchSimTest, AMissingPortIsSaidSo) {
    // No simulator is started, so the link does not exist and the dialog reports this at once
    // without searching.
    ControllerSearchDialog dialog(Params({br9600}, 100), nullptr);
    dialog.show();
    EXPECT_FALSE(dialog.Searching());
    EXPECT_EQ(StateText(dialog), "Порт не найден: " + Link());
    EXPECT_TRUE(In<QPushButton>(dialog, "BSearchClose")->isVisible());
}

} // namespace
} // namespace korvinta::test
