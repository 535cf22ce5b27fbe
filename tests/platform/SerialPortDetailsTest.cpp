/*
 * Checks the details a serial port list gives for names in a fake device tree. USB adapters report
 * their kind, manufacturer, product, a vendor:product id and their stable by-id name. UARTs and
 * simulator links report only their kind, and unknown or empty names give default details. A list
 * that only supplies names reports default details for every name.
 */
#include "platform/FakeSerialTree.h"
#include "platform/SerialPortList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvinta {
namespace {

using test::FakeSerialTree;

class SerialPortDetailsTree : public testing::Test {
protected:
    SerialPortDetailsTree() {
        tree_.PlugUsb({"ttyUSB0", "FTDI", "FT232R USB UART", "0403", "6001",
                       "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"});
        tree_.PlugUsb({"ttyACM0", "", "CDC Serial", "2341", "0043", "", true});
        tree_.AddUart("ttyS0", "4");
        // Type 0 keeps ttyS1 out of the names, but not out of PortDetails, which still reports it
        // as a UART.
        tree_.AddUart("ttyS1", "0"); // an 8250 slot without hardware
        simulator_ = tree_.AddSimulatorLink("ttyV0");
    }

    FakeSerialTree tree_;
    std::string simulator_;
};

// The USB and UART device names come sorted, and the simulator's link follows them.
TEST_F(SerialPortDetailsTree, ListsThePortsInOrderWithoutTheEmptySlot) {
    const std::vector<std::string> expected = {tree_.Dev("ttyACM0"), tree_.Dev("ttyS0"),
                                               tree_.Dev("ttyUSB0"), simulator_};
    EXPECT_EQ(tree_.List()->PortNames(), expected);
}

TEST_F(SerialPortDetailsTree, TellsWhatEachPortIs) {
    const auto list = tree_.List();
    const struct {
        std::string Name;
        TSerialPortDetails Expected;
    } cases[] = {
        {tree_.Dev("ttyUSB0"),
         {spkUsb, "FTDI", "FT232R USB UART", "0403:6001",
          tree_.ById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")}},
        // The stable name leads to the same adapter.
        {tree_.ById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"),
         {spkUsb, "FTDI", "FT232R USB UART", "0403:6001",
          tree_.ById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")}},
        // The interface is the port; the root hub above it is not the adapter.
        {tree_.Dev("ttyACM0"), {spkUsb, "", "CDC Serial", "2341:0043", ""}},
        {tree_.Dev("ttyS0"), {spkUart, "", "", "", ""}},
        {tree_.Dev("ttyS1"), {spkUart, "", "", "", ""}},
        {simulator_, {spkPseudoTerminal, "", "", "", ""}},
        {tree_.Dev("ttyNone"), {}},
        {"", {}},
    };
    // Fields are compared one by one, so a failure names both the field and the port.
    for (const auto& c : cases) {
        const TSerialPortDetails details = list->PortDetails(c.Name);
        EXPECT_EQ(details.Kind, c.Expected.Kind) << c.Name;
        EXPECT_EQ(details.Manufacturer, c.Expected.Manufacturer) << c.Name;
        EXPECT_EQ(details.Product, c.Expected.Product) << c.Name;
        EXPECT_EQ(details.UsbId, c.Expected.UsbId) << c.Name;
        EXPECT_EQ(details.StableName, c.Expected.StableName) << c.Name;
    }
}

// Once unplugged, ttyUSB0 has neither details nor a place in the names, while the other ports
// stay.
TEST_F(SerialPortDetailsTree, AnUnpluggedAdapterTellsNothingMore) {
    tree_.Unplug("ttyUSB0");
    const auto list = tree_.List();
    EXPECT_EQ(list->PortDetails(tree_.Dev("ttyUSB0")), TSerialPortDetails{});
    EXPECT_EQ(list->PortNames(),
              (std::vector<std::string>{tree_.Dev("ttyACM0"), tree_.Dev("ttyS0"), simulator_}));
}

// Overriding only PortNames leaves PortDetails at its default, which tells nothing even for a name
// the list returns.
TEST(SerialPortDetails, ListsOtherThanTheSystemsKnowNothing) {
    class Names final : public TSerialPortList {
    public:
        std::vector<std::string> PortNames() const override { return {"/dev/ttyA"}; }
    };
    EXPECT_EQ(Names().PortDetails("/dev/ttyA"), TSerialPortDetails{});
}

} // namespace
} // namespace korvinta
