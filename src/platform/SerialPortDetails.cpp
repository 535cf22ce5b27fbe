#include "platform/SerialPortDetails.h"

#include "platform/FileContents.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

namespace korvinta {

namespace fs = std::filesystem;

namespace {

const fs::path PtsFolder = "/dev/pts";

// A usb-serial port sits in its interface's folder, a CDC ACM port is the interface itself; the
// USB device is the folder above the interface.
constexpr int UsbDeviceLevelsUp = 3;
// sysfs gives every attribute the size of a page, whatever it holds.
constexpr std::size_t AttributeMaxSize = 4096;

// A one-line sysfs attribute without its line end; empty when missing.
std::string Attribute(const fs::path& file) {
    std::string text = ReadSmallFile(file, AttributeMaxSize).value_or(std::string());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

fs::path Canonical(const fs::path& path) {
    std::error_code error;
    fs::path target = fs::canonical(path, error);
    return error ? fs::path() : target;
}

} // namespace

bool LeadsToPseudoTerminal(const fs::path& path) {
    const fs::path target = Canonical(path);
    if (target.parent_path() != PtsFolder) {
        return false;
    }
    const std::string number = target.filename().string(); // not ptmx, the multiplexer
    return !number.empty() &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TSerialPortDetailsReader::TSerialPortDetailsReader(fs::path sysClassTty, fs::path devFolder)
    : sysClassTty_(std::move(sysClassTty)), devFolder_(std::move(devFolder)) {}

TSerialPortDetails TSerialPortDetailsReader::Details(const std::string& portName) const {
    TSerialPortDetails details;
    if (portName.empty()) {
        return details;
    }
    if (LeadsToPseudoTerminal(portName)) {
        details.Kind = spkPseudoTerminal;
        return details;
    }
    // A stable name given in place of the device's own leads to it.
    const fs::path resolved = Canonical(portName);
    const fs::path port = resolved.empty() ? fs::path(portName) : resolved;
    const fs::path tty = sysClassTty_ / port.filename();
    const fs::path device = Canonical(tty / "device");
    if (!device.empty()) {
        ReadUsbDevice(device, details);
        std::error_code error;
        if (details.Kind == spkOther && fs::exists(tty / "type", error)) {
            details.Kind = spkUart;
        }
    }
    details.StableName = StableName(port);
    return details;
}

void TSerialPortDetailsReader::ReadUsbDevice(const fs::path& device,
                                             TSerialPortDetails& details) const {
    fs::path folder = device;
    for (int level = 0; level <= UsbDeviceLevelsUp && folder.has_relative_path();
         ++level, folder = folder.parent_path()) {
        const std::string vendor = Attribute(folder / "idVendor");
        if (vendor.empty()) {
            continue;
        }
        details.Kind = spkUsb;
        details.Manufacturer = Attribute(folder / "manufacturer");
        details.Product = Attribute(folder / "product");
        details.UsbId = vendor + ":" + Attribute(folder / "idProduct");
        return;
    }
}

std::string TSerialPortDetailsReader::StableName(const fs::path& port) const {
    const fs::path target = Canonical(port);
    if (target.empty()) {
        return {};
    }
    const fs::path byId = devFolder_ / "serial" / "by-id";
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(byId, error), end; !error && it != end; it.increment(error)) {
        if (Canonical(it->path()) == target) {
            names.push_back(it->path().string());
        }
    }
    // The same port every time, should udev give it several names.
    return names.empty() ? std::string() : *std::min_element(names.begin(), names.end());
}

} // namespace korvinta
