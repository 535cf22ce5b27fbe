/*
 * Builds a port's one-line description and its tool tip. The line is a kind text (USB adapter
 * name, COM port or simulator; empty for other kinds) followed by the stable name. The tool tip
 * starts with the port's name and puts the kind with its USB id and the stable name on lines of
 * their own.
 */
#include "app/PortDescription.h"

namespace korvinta {
namespace {

// Empty parts are skipped, and the separator goes only between two non-empty parts.
void Append(std::string& text, const std::string& separator, const std::string& part) {
    if (part.empty()) {
        return;
    }
    if (!text.empty()) {
        text += separator;
    }
    text += part;
}

// Adapters often repeat their maker in the product name ("FTDI FT232R…" by "FTDI").
std::string UsbName(const TSerialPortDetails& details) {
    std::string name = details.Product;
    // rfind from position 0 tests whether the product begins with the maker. In that case the
    // product alone is used, or a generic adapter text if the product is empty.
    if (details.Manufacturer.empty() || details.Product.rfind(details.Manufacturer, 0) == 0) {
        return name.empty() ? "USB-адаптер" : name;
    }
    return details.Manufacturer + (name.empty() ? "" : " " + name);
}

std::string KindText(const TSerialPortDetails& details) {
    switch (details.Kind) {
    case spkUsb:
        return UsbName(details);
    case spkUart:
        return "COM-порт";
    case spkPseudoTerminal:
        return "симулятор";
    case spkOther:
        break;
    }
    return {};
}

} // namespace

TPortDescription DescribePort(const std::string& name, const TSerialPortDetails& details) {
    TPortDescription description;
    const std::string kind = KindText(details);
    Append(description.Line, ", ", kind);
    Append(description.Line, ", ", details.StableName);

    description.ToolTip = name;
    Append(description.ToolTip, "\n",
           details.UsbId.empty() ? kind : kind + " (USB " + details.UsbId + ")");
    if (!details.StableName.empty()) {
        Append(description.ToolTip, "\n", "Постоянное имя: " + details.StableName);
    }
    return description;
}

} // namespace korvinta
