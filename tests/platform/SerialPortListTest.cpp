/*
 * Checks the system serial port list against a throwaway tree holding a sysfs tty class, a device
 * folder and a runtime folder. PortNames takes class entries that have a device link and whose
 * UART type is not zero, named by their device-folder path. It adds tty-named links in the device
 * folder and any runtime-folder links that end at a live pseudo-terminal, all sorted by bytes.
 * PortListed is an exact match against that list. PortPresent also accepts pseudo-terminals and
 * character devices named directly, plus links that lead to a listed port or a pseudo-terminal.
 */
#include "platform/SerialPortList.h"

#include "platform/PseudoTerminal.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace korvinta {
namespace {

namespace fs = std::filesystem;

// Creates or truncates the file; an empty text leaves an empty regular file behind.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// A sysfs tty class, a device folder and a runtime folder as the kernel, udev and socat or
// korvinta-sim would leave them.
class SerialPortListTree : public testing::Test {
protected:
    // list_ is built before any of these folders exist, so the checks below only pass if it reads
    // the folders each time it is asked.
    SerialPortListTree()
        : sys_(root_.Path() / "sys"), dev_(root_.Path() / "dev"), run_(root_.Path() / "run"),
          list_(sys_, dev_, run_) {
        fs::create_directories(root_.Path() / "devices" / "port");
        AddTty("ttyS0", "4\n");
        AddTty("ttyS2", "1\n");
        AddTty("ttyS10", "4\n");
        AddTty("ttyS1", "0\n");                // an 8250 slot without hardware
        AddTty("ttyUSB0", "");                 // no UART type attribute
        fs::create_directories(sys_ / "tty0"); // virtual console: no device link
        fs::create_directories(sys_ / "ptmx");

        fs::create_directories(dev_);
        // ttyV0 leads to a live pseudo-terminal and is listed. The other device-folder links lead
        // to a missing pts node, a missing path, a character device that is no pseudo-terminal, or
        // the multiplexer, and none of them is listed.
        fs::create_symlink(linked_.Path(), dev_ / "ttyV0");
        fs::create_symlink(linked_.Path(), dev_ / "vport"); // not a tty* name
        fs::create_symlink("/dev/pts/999999", dev_ / "ttyGone");
        fs::create_symlink(root_.Path() / "nowhere", dev_ / "ttyDangling");
        fs::create_symlink("/dev/null", dev_ / "ttyNull");
        fs::create_symlink("/dev/pts/ptmx", dev_ / "ttyMux");
        WriteFile(dev_ / "ttyPlain", "");
        WriteFile(dev_ / "ttyS0", ""); // stands for the device node

        fs::create_directories(run_);
        // Runtime-folder links need no tty prefix; sim1 is listed because its chain of links ends
        // at a pseudo-terminal.
        fs::create_symlink(simulated_.Path(), run_ / "sim0");
        fs::create_symlink(dev_ / "ttyV0", run_ / "sim1"); // a link to a link
        WriteFile(run_ / "notes.txt", "");
    }

    // Adds a class entry with a device link. An empty type writes no type file, which the list
    // accepts, as ttyUSB0 shows.
    void AddTty(const std::string& name, const std::string& type) {
        fs::create_directories(sys_ / name);
        fs::create_directory_symlink(root_.Path() / "devices" / "port", sys_ / name / "device");
        if (!type.empty()) {
            WriteFile(sys_ / name / "type", type);
        }
    }

    std::string Dev(const std::string& entry) const { return (dev_ / entry).string(); }
    std::string Run(const std::string& entry) const { return (run_ / entry).string(); }

    // The members are declared in this order because the paths are initialised from root_ and
    // list_ from the paths.
    TempFolder root_;
    PseudoTerminal linked_;
    PseudoTerminal simulated_;
    fs::path sys_, dev_, run_;
    TSystemSerialPortList list_;
};

// ttyS10 sorts before ttyS2 because '1' is below '2'. Device-folder names come before runtime ones
// because, under the same root, "dev" sorts before "run".
TEST_F(SerialPortListTree, ListsDevicesAndLinksToPseudoTerminalsSorted) {
    // Byte order, as COM1, COM10, COM2 sort on Windows.
    const std::vector<std::string> expected = {
        Dev("ttyS0"), Dev("ttyS10"), Dev("ttyS2"), Dev("ttyUSB0"),
        Dev("ttyV0"), Run("sim0"),   Run("sim1"),
    };
    const auto names = list_.PortNames();
    EXPECT_EQ(names, expected);
    for (const auto& name : names) {
        // '/' (0x2F) is below 'T' (0x54), so every absolute path here compares less than "TCP/IP".
        EXPECT_LT(name, "TCP/IP");
    }
}

// PortListed does no path cleanup. A bare entry name, another device folder, a trailing slash, a
// doubled slash, a .. detour, a different case or an embedded NUL each miss, even where they would
// name the same file.
TEST_F(SerialPortListTree, PortListedAgreesWithTheList) {
    for (const auto& name : list_.PortNames()) {
        EXPECT_TRUE(list_.PortListed(name)) << name;
    }
    const std::string notListed[] = {
        "",
        "TCP/IP",
        "ttyS0",
        "/dev/ttyS0", // another device folder
        Dev("ttyS1"), // UART type 0
        Dev("tty0"),
        Dev("ptmx"),
        Dev("vport"),
        Dev("ttyGone"),
        Dev("ttyDangling"),
        Dev("ttyNull"),
        Dev("ttyMux"),
        Dev("ttyPlain"),
        Dev("TTYS0"), // exact, case-sensitive
        Dev("sim0"),
        Run("ttyV0"),
        Run("notes.txt"),
        Dev(""),
        Dev("."),
        Dev(".."),
        Dev("ttyS0") + "/",
        dev_.string() + "//ttyS0",
        dev_.string() + "/../dev/ttyS0",
        Dev("ttyS0") + std::string(1, '\0') + "x",
    };
    for (const auto& name : notListed) {
        EXPECT_FALSE(list_.PortListed(name)) << name;
    }
}

// Closing the simulator's pseudo-terminal removes its pts node, and removing the class entry drops
// the adapter. Both vanish from the same list_ object without it being rebuilt. ttyV0 stays
// because linked_ is still open.
TEST_F(SerialPortListTree, PortsThatGoAwayLeaveTheList) {
    ASSERT_TRUE(list_.PortListed(Run("sim0")));
    ASSERT_TRUE(list_.PortListed(Dev("ttyUSB0")));
    simulated_.Close();               // the simulator ended
    fs::remove_all(sys_ / "ttyUSB0"); // the adapter was unplugged
    EXPECT_FALSE(list_.PortListed(Run("sim0")));
    EXPECT_FALSE(list_.PortListed(Dev("ttyUSB0")));
    const auto names = list_.PortNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), Run("sim0")), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), Dev("ttyUSB0")), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), Dev("ttyV0")), 1);
}

TEST_F(SerialPortListTree, PresentAreListedNamesLinksToThemOrToPseudoTerminalsAndDevices) {
    // A real file at the device path gives the by-id link something to resolve to.
    WriteFile(dev_ / "ttyUSB0", ""); // stands for the adapter's device node
    const fs::path byId = root_.Path() / "serial" / "by-id";
    const fs::path elsewhere = root_.Path() / "elsewhere";
    fs::create_directories(byId);
    fs::create_directories(elsewhere);
    fs::create_symlink(dev_ / "ttyUSB0", byId / "usb-FTDI_FT232R-if00-port0");
    fs::create_symlink(linked_.Path(), elsewhere / "socat0");
    fs::create_symlink(elsewhere / "socat0", elsewhere / "socat1"); // a link to a link
    fs::create_symlink(dev_ / "ttyPlain", elsewhere / "plain");
    fs::create_symlink(root_.Path() / "nowhere", elsewhere / "dangling");

    std::vector<std::string> present = list_.PortNames();
    present.insert(present.end(),
                   {
                       (byId / "usb-FTDI_FT232R-if00-port0").string(),
                       (elsewhere / "socat0").string(), (elsewhere / "socat1").string(),
                       linked_.Path(), // a pseudo-terminal itself
                       "/dev/null",    // a character device itself
                   });
    for (const auto& name : present) {
        EXPECT_TRUE(list_.PortPresent(name)) << name;
    }
    // A link counts only through what it leads to: ttyNull ends at a character device that is no
    // port, plain ends at a regular file, and dangling ends at nothing.
    const std::string absent[] = {
        "",
        "TCP/IP",
        Dev("ttyS1"), // UART type 0, and no device node
        Dev("ttyGone"),
        Dev("ttyDangling"),
        Dev("ttyNull"), // a link to a device that is no port
        Dev("ttyMux"),
        Dev("ttyPlain"),
        (elsewhere / "plain").string(),
        (elsewhere / "dangling").string(),
        (elsewhere / "missing").string(),
    };
    for (const auto& name : absent) {
        EXPECT_FALSE(list_.PortPresent(name)) << name;
    }

    // Unplugged, the adapter takes its stable name with it; an ended peer its links.
    fs::remove_all(sys_ / "ttyUSB0");
    // Both the class entry and the node go, so the by-id link now dangles. Closing linked_ removes
    // its pts node, and with it the end of both socat links.
    fs::remove(dev_ / "ttyUSB0");
    linked_.Close();
    EXPECT_FALSE(list_.PortPresent((byId / "usb-FTDI_FT232R-if00-port0").string()));
    EXPECT_FALSE(list_.PortPresent((elsewhere / "socat0").string()));
    EXPECT_FALSE(list_.PortPresent((elsewhere / "socat1").string()));
}

// Passing dev_ as the runtime folder too means ttyV0 is found twice. On the sorted result,
// adjacent_find finding no equal neighbours shows that no name repeats.
TEST_F(SerialPortListTree, NameFoundTwiceIsListedOnce) {
    const TSystemSerialPortList sameFolders(sys_, dev_, dev_);
    const auto names = sameFolders.PortNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), Dev("ttyV0")), 1);
    EXPECT_TRUE(std::adjacent_find(names.begin(), names.end()) == names.end());
}

TEST_F(SerialPortListTree, WatchPlanTellsEveryWayAPortComesOrGoes) {
    const struct {
        const char* What;
        std::function<void()> Change;
    } cases[] = {
        {"an adapter's class entry", [&] { AddTty("ttyUSB1", ""); }},
        {"a device node", [&] { WriteFile(dev_ / "ttyACM0", ""); }},
        {"a socat link", [&] { fs::create_symlink(linked_.Path(), dev_ / "ttyV1"); }},
        {"a simulator's link", [&] { fs::remove(run_ / "sim0"); }},
        {"the first stable name", [&] { fs::create_directories(dev_ / "serial" / "by-id"); }},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh watch made before its change, so every change must be reported on
        // its own. The last case creates a folder that did not exist when the plan was made.
        TPortChangeWatch watch(list_.WatchPlan());
        c.Change();
        std::vector<pollfd> fds;
        for (const int fd : watch.Descriptors()) {
            fds.push_back({fd, POLLIN, 0});
        }
        ::poll(fds.data(), fds.size(), 5000);
        EXPECT_TRUE(watch.TakeChanges()) << c.What;
    }
}

TEST(SerialPortList, MissingFoldersListNothing) {
    TempFolder root;
    const TSystemSerialPortList missing(root.Path() / "sys", root.Path() / "dev",
                                        root.Path() / "run");
    EXPECT_TRUE(missing.PortNames().empty());
    EXPECT_FALSE(missing.PortListed((root.Path() / "dev" / "ttyS0").string()));

    // Without a runtime folder only the device folder counts, not the working directory.
    fs::create_directories(root.Path() / "dev");
    PseudoTerminal terminal;
    fs::create_symlink(terminal.Path(), root.Path() / "dev" / "ttyV0");
    // With an empty runtime path, names come from the device folder alone, and the relative name
    // ttyV0 is not listed.
    const TSystemSerialPortList noRuntime(root.Path() / "sys", root.Path() / "dev", "");
    EXPECT_EQ(noRuntime.PortNames(),
              std::vector<std::string>{(root.Path() / "dev" / "ttyV0").string()});
    EXPECT_FALSE(noRuntime.PortListed("ttyV0"));
}

TEST(SerialPortList, RuntimeFolderFromTheEnvironment) {
    // The variable is saved by hand and restored after the loop, since each case overwrites or
    // unsets it.
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    const struct {
        const char* Value;
        fs::path Expected;
    } cases[] = {
        {"/run/user/1000", "/run/user/1000/korvinta"},
        {"/tmp/rt/", "/tmp/rt/korvinta"},
        {"", ""},
        {"relative/dir", ""},
        {nullptr, ""},
    };
    // KorvintaRuntimeFolder appends korvinta to an absolute value, so "/tmp/rt/" gives
    // "/tmp/rt/korvinta" with no doubled slash. An empty, relative or unset value gives an empty
    // path.
    for (const auto& c : cases) {
        if (c.Value != nullptr) {
            setenv("XDG_RUNTIME_DIR", c.Value, 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        EXPECT_EQ(KorvintaRuntimeFolder(), c.Expected) << (c.Value ? c.Value : "(unset)");
    }
    if (saved != nullptr) {
        setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

// Supplies only names; PortListed comes from the base class and is checked against these names
// below.
class FixedList : public TSerialPortList {
public:
    explicit FixedList(std::vector<std::string> names) : names_(std::move(names)) {}
    std::vector<std::string> PortNames() const override { return names_; }

private:
    std::vector<std::string> names_;
};

TEST(SerialPortList, ReplacedInTests) {
    const auto fake =
        std::make_shared<const FixedList>(std::vector<std::string>{"/dev/ttyA", "/dev/ttyB"});
    SetSerialPortList(fake);
    EXPECT_EQ(SerialPortList(), fake);
    EXPECT_TRUE(SerialPortList()->PortListed("/dev/ttyB"));
    EXPECT_FALSE(SerialPortList()->PortListed("/dev/ttyC"));
    // nullptr drops the replacement. The next call returns a system list, and calling again
    // returns that same object.
    SetSerialPortList(nullptr);
    const auto system = SerialPortList();
    EXPECT_NE(dynamic_cast<const TSystemSerialPortList*>(system.get()), nullptr);
    EXPECT_EQ(SerialPortList(), system);
}

// The polling thread asks while the main thread may swap the list.
TEST(SerialPortList, ReplacedWhileAnotherThreadAsks) {
    // One thread reads the process-wide list 2000 times while this one swaps between two lists.
    // Every read must be one of the two, and holding the returned shared_ptr keeps that list alive
    // for the PortListed call.
    const auto first = std::make_shared<const FixedList>(std::vector<std::string>{"/dev/ttyA"});
    const auto second = std::make_shared<const FixedList>(std::vector<std::string>{"/dev/ttyB"});
    SetSerialPortList(first);
    int unexpected = 0;
    std::thread asker([&] {
        for (int i = 0; i < 2000; ++i) {
            const auto list = SerialPortList();
            if (list != first && list != second) {
                ++unexpected;
            }
            list->PortListed("/dev/ttyA");
        }
    });
    for (int i = 0; i < 2000; ++i) {
        SetSerialPortList(i % 2 == 0 ? second : first);
    }
    asker.join();
    SetSerialPortList(nullptr);
    EXPECT_EQ(unexpected, 0);
}

} // namespace
} // namespace korvinta
