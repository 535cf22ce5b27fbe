#pragma once

// What the system tells of one serial port beyond its name: what kind of device it is and, for
// a USB adapter, who made it and the stable name udev gives it. Only sysfs and links are read.

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvinta {

enum TSerialPortKind : std::uint8_t {
    spkOther,          // nothing more is known
    spkUsb,            // a USB adapter (usb-serial or CDC ACM)
    spkUart,           // a UART of the serial core: on the board or on a card
    spkPseudoTerminal, // a link to a pseudo-terminal: korvinta-sim or socat
};

struct TSerialPortDetails {
    TSerialPortKind Kind = spkOther;
    std::string Manufacturer; // USB: as the adapter reports itself, may be empty
    std::string Product;
    std::string UsbId;      // USB: vendor and product number, "0403:6001"
    std::string StableName; // a link in /dev/serial/by-id leading to the port, or empty

    bool operator==(const TSerialPortDetails&) const = default;
};

// Reads the details of ports from a sysfs tty class and a device folder (its serial/by-id
// folder holds the stable names); tests point both at trees of their own.
class TSerialPortDetailsReader {
public:
    TSerialPortDetailsReader(std::filesystem::path sysClassTty, std::filesystem::path devFolder);

    TSerialPortDetails Details(const std::string& portName) const;

private:
    void ReadUsbDevice(const std::filesystem::path& device, TSerialPortDetails& details) const;
    std::string StableName(const std::filesystem::path& port) const;

    std::filesystem::path sysClassTty_;
    std::filesystem::path devFolder_;
};

// Whether path leads, through any links, to a pseudo-terminal that exists right now.
bool LeadsToPseudoTerminal(const std::filesystem::path& path);

} // namespace korvinta
