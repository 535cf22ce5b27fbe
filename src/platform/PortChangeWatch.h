#pragma once

// Tells when the system's serial ports may have come or gone, from the kernel's own events
// instead of listing again and again: the device manager's tty events (libudev) and entries
// created, removed or renamed in folders (inotify). A machine at rest costs nothing.
//
// It only owns descriptors: its owner waits on them (a socket notifier, poll()) and calls
// TakeChanges when one is readable. Where a source is not there (no udev in a container, a
// folder that does not exist yet) the others still work; a missing folder is watched through
// its nearest existing parent until it appears.
//
// Thread contract: used by one thread at a time; nothing in it blocks.

#include <filesystem>
#include <map>
#include <vector>

struct udev;
struct udev_monitor;

namespace korvinta {

// What to watch for a port list.
struct TPortWatchPlan {
    std::vector<std::filesystem::path> Folders;
    bool DeviceEvents = false; // the kernel's tty devices, as the device manager announces them
};

class TPortChangeWatch {
public:
    explicit TPortChangeWatch(TPortWatchPlan plan);
    ~TPortChangeWatch();
    TPortChangeWatch(const TPortChangeWatch&) = delete;
    TPortChangeWatch& operator=(const TPortChangeWatch&) = delete;

    // The descriptors to wait on for reading; empty when nothing could be watched.
    std::vector<int> Descriptors() const;

    // Reads whatever is pending without waiting; true when a port may have come or gone.
    bool TakeChanges();

private:
    // Watches each folder, or its nearest existing parent while it is missing.
    void Arm();
    bool TakeFolderChanges();
    bool TakeDeviceChanges();

    const std::vector<std::filesystem::path> folders_;
    int inotify_ = -1;
    std::map<std::filesystem::path, int> watches_; // watched path → watch descriptor
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};

} // namespace korvinta
