// The port drop-down: what each port is, in order with "TCP/IP" last, and the list following
// adapters plugged in and pulled out while the window is open.

#include "WindowFixture.h"
#include "gui/PortItemDelegate.h"
#include "platform/FakeSerialTree.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;

// The last field is the adapter's persistent name, which tree_.ById turns into the path that the
// item's description and tooltip are expected to show.
const FakeSerialTree::UsbAdapter Ftdi{
    "ttyUSB0", "FTDI", "FT232R USB UART",
    "0403",    "6001", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"};
const FakeSerialTree::UsbAdapter Prolific{
    "ttyUSB1",
    "Prolific Technology Inc.",
    "USB-Serial Controller",
    "067b",
    "2303",
    "usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0"};

// SetUp fills a fake serial tree with one USB adapter, two 8250 slots and a simulator link, then
// hands its list to the window before any test calls OpenWindow.
class MainWindowPortListTest : public WindowTest {
protected:
    void SetUp() override {
        tree_.PlugUsb(Ftdi);
        tree_.AddUart("ttyS0", "4");
        tree_.AddUart("ttyS1", "0"); // an 8250 slot without hardware
        simulator_ = tree_.AddSimulatorLink("ttyV0");
        SetSerialPortList(tree_.List());
    }

    QComboBox& Ports() const { return *Find<QComboBox>("CBCOMPortName"); }

    // Texts are collected in the combo's order, so comparing with a vector checks the order of the
    // ports as well as which ports are present.
    std::vector<std::string> Items() const {
        std::vector<std::string> items;
        for (int index = 0; index < Ports().count(); ++index) {
            items.push_back(Ports().itemText(index).toStdString());
        }
        return items;
    }
    std::string ItemData(int index, int role) const {
        return Ports().itemData(index, role).toString().toStdString();
    }
    bool HasItem(const std::string& name) const {
        // findText returns -1 when no item matches exactly, so a port name that is only a prefix
        // of an item does not count.
        return Ports().findText(QString::fromStdString(name), Qt::MatchExactly) >= 0;
    }

    FakeSerialTree tree_;
    std::string simulator_;
};

TEST_F(MainWindowPortListTest, EachPortSaysWhatItIs) {
    OpenWindow();
    // ttyS1 is missing from the list, so the slot without hardware is left out; the serial port
    // comes first, the USB adapter second, the simulator third and "TCP/IP" last.
    const std::vector<std::string> expected = {tree_.Dev("ttyS0"), tree_.Dev("ttyUSB0"), simulator_,
                                               "TCP/IP"};
    ASSERT_EQ(Items(), expected);
    const std::string byId = tree_.ById(Ftdi.ById);
    // Each case gives the item's description line for the delegate and its tooltip, which is the
    // device path followed by the description; "TCP/IP" has neither.
    const struct {
        int Index;
        std::string Line;
        std::string ToolTip;
    } cases[] = {
        {0, "COM-порт", tree_.Dev("ttyS0") + "\nCOM-порт"},
        {1, "FTDI FT232R USB UART, " + byId,
         tree_.Dev("ttyUSB0") + "\nFTDI FT232R USB UART (USB 0403:6001)\nПостоянное имя: " + byId},
        {2, "симулятор", simulator_ + "\nсимулятор"},
        {3, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ItemData(c.Index, PortItemDelegate::DescriptionRole), c.Line) << c.Index;
        EXPECT_EQ(ItemData(c.Index, Qt::ToolTipRole), c.ToolTip) << c.Index;
    }
    // The field's own tooltip is the chosen port's.
    Ports().setCurrentIndex(1);
    EXPECT_EQ(Ports().toolTip().toStdString(), cases[1].ToolTip);
    // Two lines for a described port, one for "TCP/IP".
    QAbstractItemDelegate* delegate = Ports().itemDelegate();
    // Without this check, the size comparison below could end up measuring Qt's default delegate
    // instead.
    ASSERT_NE(dynamic_cast<PortItemDelegate*>(delegate), nullptr);
    QStyleOptionViewItem option;
    option.font = Ports().font();
    const int oneLine = delegate->sizeHint(option, Ports().model()->index(3, 0)).height();
    const int twoLines = delegate->sizeHint(option, Ports().model()->index(1, 0)).height();
    // The two-line item must be taller by more than half a text line: with a font 16 pixels high,
    // it needs at least 9 pixels more than the "TCP/IP" item.
    EXPECT_GT(twoLines, oneLine + QFontMetrics(option.font).height() / 2);
}

TEST_F(MainWindowPortListTest, FollowsAdaptersPluggedInAndPulledOut) {
    OpenWindow();
    // The USB port is chosen before anything is plugged in, so the test can check that the choice
    // survives the refresh of the list.
    Ports().setCurrentIndex(Ports().findText(QString::fromStdString(tree_.Dev("ttyUSB0"))));

    tree_.PlugUsb(Prolific);
    // The list updates asynchronously, so the test waits up to 10 s for the new adapter to appear
    // before checking its order.
    ASSERT_TRUE(ServeUntil([&] { return HasItem(tree_.Dev("ttyUSB1")); }, 10s));
    EXPECT_EQ(Items(), (std::vector<std::string>{tree_.Dev("ttyS0"), tree_.Dev("ttyUSB0"),
                                                 tree_.Dev("ttyUSB1"), simulator_, "TCP/IP"}));
    EXPECT_EQ(Ports().currentText().toStdString(), tree_.Dev("ttyUSB0"))
        << "the chosen port stays chosen";
    // The Prolific adapter sits at index 2, after ttyUSB0 and before the simulator, in line with
    // the order checked just above.
    EXPECT_EQ(ItemData(2, PortItemDelegate::DescriptionRole),
              "Prolific Technology Inc. USB-Serial Controller, " + tree_.ById(Prolific.ById));

    tree_.Unplug("ttyUSB0");
    ASSERT_TRUE(ServeUntil([&] { return !HasItem(tree_.Dev("ttyUSB0")); }, 10s));
    EXPECT_EQ(Items(), (std::vector<std::string>{tree_.Dev("ttyS0"), tree_.Dev("ttyUSB1"),
                                                 simulator_, "TCP/IP"}));
    // Gone, the chosen port gives way to the first; the window's fields follow.
    EXPECT_EQ(Ports().currentText().toStdString(), tree_.Dev("ttyS0"));
    EXPECT_EQ(Ports().toolTip().toStdString(), tree_.Dev("ttyS0") + "\nCOM-порт");
}

TEST_F(MainWindowPortListTest, StaysAsItIsWhileConnected) {
    OpenWindow();
    // What a connection does to the fields.
    Find<QGroupBox>("GroupBox1")->setEnabled(false);
    tree_.PlugUsb(Prolific);
    // The condition is always false, so the window handles events for the full 2.5 s, giving the
    // plug-in every chance to reach the list.
    ServeUntil([] { return false; }, 2500ms);
    EXPECT_FALSE(HasItem(tree_.Dev("ttyUSB1")));
    Find<QGroupBox>("GroupBox1")->setEnabled(true);
    // Once the group is enabled again, the adapter plugged in earlier has to appear without being
    // plugged in a second time.
    EXPECT_TRUE(ServeUntil([&] { return HasItem(tree_.Dev("ttyUSB1")); }, 10s));
}

TEST_F(MainWindowPortListTest, SearchWhileDisconnectedOnAPortOrANetworkLinkWithItsHost) {
    OpenWindow();
    QAction* search = Find<QAction>("MISearch");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->text(), "Поиск СРК");
    EXPECT_TRUE(Find<QMenu>("MITools")->actions().contains(search));
    EXPECT_TRUE(search->isEnabled());
    // On "TCP/IP", search stays disabled until a host is entered; choosing a serial port enables
    // it whatever the host field holds.
    Ports().setCurrentIndex(Ports().findText("TCP/IP"));
    EXPECT_FALSE(search->isEnabled()) << "no host yet";
    Find<QLineEdit>("EHost")->setText("gw.example");
    EXPECT_TRUE(search->isEnabled());
    Ports().setCurrentIndex(0);
    EXPECT_TRUE(search->isEnabled());
}

} // namespace
} // namespace korvinta::test
