#pragma once

// The serial ports the system offers, by full device path. Listing only reads sysfs and
// directories: no port is ever opened.

#include "platform/PortChangeWatch.h"
#include "platform/SerialPortDetails.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korvinta {

class TSerialPortList {
public:
    TSerialPortList() = default;
    TSerialPortList(const TSerialPortList&) = delete;
    TSerialPortList& operator=(const TSerialPortList&) = delete;
    virtual ~TSerialPortList() = default;

    // Full paths, sorted byte-wise without repeats; being paths they sort before "TCP/IP".
    virtual std::vector<std::string> PortNames() const = 0;

    // Whether name is one of PortNames(), compared exactly.
    virtual bool PortListed(const std::string& name) const;

    // Whether a port of that name is there: it is listed, or it leads (links followed) to a
    // listed device or to a pseudo-terminal, or it is a character device itself. So stable names
    // such as /dev/serial/by-id/... and links to pseudo-terminals anywhere count.
    bool PortPresent(const std::string& name) const;

    // What the system tells of a port (kind, maker, stable name); nothing known by default.
    virtual TSerialPortDetails PortDetails(const std::string& name) const;

    // What changes when a port comes or goes, for following the list by events; nothing by
    // default (such a list is read again from time to time instead).
    virtual TPortWatchPlan WatchPlan() const;
};

// The system's ports: every entry of the sysfs tty class with a device link, as devFolder/X
// (leaving out serial-core ports whose UART type is 0, i.e. not present), plus links to
// pseudo-terminals under /dev/pts: devFolder/tty* and every link in runtimeFolder (empty: none).
// PortListed answers for one name from that name's own entries, without listing everything.
class TSystemSerialPortList final : public TSerialPortList {
public:
    TSystemSerialPortList(std::filesystem::path sysClassTty, std::filesystem::path devFolder,
                          std::filesystem::path runtimeFolder);

    std::vector<std::string> PortNames() const override;
    bool PortListed(const std::string& name) const override;
    TSerialPortDetails PortDetails(const std::string& name) const override;
    // The device manager's tty events, and the folders whose entries are the ports: the sysfs
    // class, the device folder (links made by socat, nodes of a device file system), its stable
    // names and the runtime folder.
    TPortWatchPlan WatchPlan() const override;

private:
    bool HardwarePort(const std::string& entry) const;
    bool VirtualDevPort(const std::string& entry) const;

    std::filesystem::path sysClassTty_;
    std::filesystem::path devFolder_;
    std::filesystem::path runtimeFolder_;
    TSerialPortDetailsReader detailsReader_;
};

// Where korvinta-sim puts its port links when it cannot write /dev: $XDG_RUNTIME_DIR/korvinta;
// empty when that variable is unset or not an absolute path.
std::filesystem::path KorvintaRuntimeFolder();

// The list the program asks, from any thread: at first the system's list (/sys/class/tty, /dev,
// KorvintaRuntimeFolder()). Tests put another in its place; nullptr brings the system's back.
std::shared_ptr<const TSerialPortList> SerialPortList();
void SetSerialPortList(std::shared_ptr<const TSerialPortList> list);

} // namespace korvinta
