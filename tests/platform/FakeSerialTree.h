#pragma once

// A sysfs tty class, a device folder (with serial/by-id) and a runtime folder laid out as the
// kernel, udev and korvinta-sim leave them, for listing ports without touching the machine's.

#include "platform/PseudoTerminal.h"
#include "platform/SerialPortList.h"
#include "platform/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace korvinta::test {

class FakeSerialTree {
public:
    struct UsbAdapter {
        std::string Tty;          // ttyUSB0
        std::string Manufacturer; // empty: the adapter reports none
        std::string Product;
        std::string VendorId;
        std::string ProductId;
        std::string ById; // the name under /dev/serial/by-id, empty: none
        bool Acm = false; // a CDC ACM port is its interface; usb-serial sits in a folder below
    };

    FakeSerialTree()
        : sys_(root_.Path() / "sys"), dev_(root_.Path() / "dev"), run_(root_.Path() / "run"),
          devices_(root_.Path() / "devices") {
        std::filesystem::create_directories(sys_);
        std::filesystem::create_directories(dev_ / "serial" / "by-id");
        std::filesystem::create_directories(run_);
    }

    // The system's lister pointed at this tree.
    std::shared_ptr<const TSystemSerialPortList> List() const {
        return std::make_shared<const TSystemSerialPortList>(sys_, dev_, run_);
    }

    void PlugUsb(const UsbAdapter& adapter) {
        const auto usbDevice = devices_ / "pci0000:00" / "usb1" / ("1-" + adapter.Tty);
        const auto interface = usbDevice / ("1-" + adapter.Tty + ":1.0");
        const auto port = adapter.Acm ? interface : interface / adapter.Tty;
        std::filesystem::create_directories(port);
        Write(devices_ / "pci0000:00" / "usb1" / "idVendor", "1d6b\n"); // the root hub
        Write(devices_ / "pci0000:00" / "usb1" / "product", "xHCI Host Controller\n");
        Write(usbDevice / "idVendor", adapter.VendorId + "\n");
        Write(usbDevice / "idProduct", adapter.ProductId + "\n");
        if (!adapter.Manufacturer.empty()) {
            Write(usbDevice / "manufacturer", adapter.Manufacturer + "\n");
        }
        Write(usbDevice / "product", adapter.Product + "\n");
        AddClassEntry(adapter.Tty, port);
        Write(dev_ / adapter.Tty, ""); // stands for the device node
        if (!adapter.ById.empty()) {
            std::filesystem::create_symlink("../../" + adapter.Tty,
                                            dev_ / "serial" / "by-id" / adapter.ById);
        }
    }

    // A serial-core UART; type "0" is a slot the hardware does not have.
    void AddUart(const std::string& tty, const std::string& type) {
        const auto port = devices_ / "platform" / "serial8250" / tty;
        std::filesystem::create_directories(port);
        AddClassEntry(tty, port);
        Write(sys_ / tty / "type", type + "\n");
        Write(dev_ / tty, "");
    }

    // What udev and the kernel take away when the adapter is pulled out.
    void Unplug(const std::string& tty) {
        std::filesystem::remove_all(sys_ / tty);
        std::filesystem::remove(dev_ / tty);
        std::vector<std::filesystem::path> dangling;
        for (const auto& entry : std::filesystem::directory_iterator(dev_ / "serial" / "by-id")) {
            if (!std::filesystem::exists(entry.path())) {
                dangling.push_back(entry.path());
            }
        }
        for (const auto& link : dangling) {
            std::filesystem::remove(link);
        }
    }

    // A link in the runtime folder to a pseudo-terminal of its own, as korvinta-sim makes it.
    std::string AddSimulatorLink(const std::string& name) {
        terminals_.emplace_back();
        std::filesystem::create_symlink(terminals_.back().Path(), run_ / name);
        return Run(name);
    }

    std::string Dev(const std::string& entry) const { return (dev_ / entry).string(); }
    std::string Run(const std::string& entry) const { return (run_ / entry).string(); }
    std::string ById(const std::string& entry) const {
        return (dev_ / "serial" / "by-id" / entry).string();
    }

private:
    static void Write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path) << text;
    }

    void AddClassEntry(const std::string& tty, const std::filesystem::path& port) {
        std::filesystem::create_directories(sys_ / tty);
        std::filesystem::create_directory_symlink(port, sys_ / tty / "device");
    }

    TempFolder root_;
    std::filesystem::path sys_, dev_, run_, devices_;
    std::list<PseudoTerminal> terminals_;
};

} // namespace korvinta::test
