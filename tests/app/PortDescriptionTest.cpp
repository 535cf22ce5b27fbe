/*
 * Checks DescribePort, which turns a port name and its details into a one-line description for the
 * list and a tooltip that always starts with the name.
 */
#include "app/PortDescription.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

TEST(PortDescription, SaysWhatThePortIs) {
    // A stable by-id path. It follows maker and product after a comma in the line and gets its own
    // labelled line in the tooltip.
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    // For USB the line joins maker and product, but a product that already begins with the maker's
    // name is shown alone. With no names the line falls back to "USB-адаптер". The tooltip adds
    // the vendor:product id in parentheses. UARTs and pseudo-terminals get fixed words. Default
    // details give an empty line and a tooltip of just the name.
    const struct {
        const char* What;
        std::string Name;
        TSerialPortDetails Details;
        std::string Line;
        std::string ToolTip;
    } cases[] = {
        {"USB adapter with maker, product and stable name",
         "/dev/ttyUSB0",
         {spkUsb, "Prolific", "USB-Serial Controller", "067b:2303", byId},
         "Prolific USB-Serial Controller, " + byId,
         "/dev/ttyUSB0\nProlific USB-Serial Controller (USB 067b:2303)\nПостоянное имя: " + byId},
        {"product naming its maker",
         "/dev/ttyUSB1",
         {spkUsb, "FTDI", "FTDI USB Serial", "0403:6001", ""},
         "FTDI USB Serial",
         "/dev/ttyUSB1\nFTDI USB Serial (USB 0403:6001)"},
        {"adapter without names",
         "/dev/ttyACM0",
         {spkUsb, "", "", "2341:0043", ""},
         "USB-адаптер",
         "/dev/ttyACM0\nUSB-адаптер (USB 2341:0043)"},
        {"maker only",
         "/dev/ttyACM1",
         {spkUsb, "Arduino", "", "2341:0043", ""},
         "Arduino",
         "/dev/ttyACM1\nArduino (USB 2341:0043)"},
        {"UART", "/dev/ttyS0", {spkUart, "", "", "", ""}, "COM-порт", "/dev/ttyS0\nCOM-порт"},
        {"simulator's link",
         "/run/user/1000/korvinta/ttyV0",
         {spkPseudoTerminal, "", "", "", ""},
         "симулятор",
         "/run/user/1000/korvinta/ttyV0\nсимулятор"},
        {"nothing known", "/dev/ttyX", {}, "", "/dev/ttyX"},
    };
    for (const auto& c : cases) {
        const TPortDescription description = DescribePort(c.Name, c.Details);
        EXPECT_EQ(description.Line, c.Line) << c.What;
        EXPECT_EQ(description.ToolTip, c.ToolTip) << c.What;
    }
}

} // namespace
} // namespace korvinta
