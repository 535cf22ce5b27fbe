#include "platform/PortChangeWatch.h"

#include <libudev.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <set>
#include <system_error>
#include <utility>

namespace korvinta {

namespace fs = std::filesystem;

namespace {

// One mask for every watch: a missing folder's parent may be a watched folder itself, and
// watching a path again replaces its mask.
constexpr std::uint32_t FolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                       IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The folder itself when it is there, else its nearest existing parent.
fs::path ExistingFolder(fs::path folder) {
    std::error_code error;
    while (!folder.empty() && !fs::is_directory(folder, error)) {
        if (folder == folder.parent_path()) {
            return {};
        }
        folder = folder.parent_path();
    }
    return folder;
}

} // namespace

TPortChangeWatch::TPortChangeWatch(TPortWatchPlan plan) : folders_(std::move(plan.Folders)) {
    if (!folders_.empty()) {
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        Arm();
    }
    if (plan.DeviceEvents) {
        // Without a device manager (a container) the monitor opens but stays silent.
        udev_ = ::udev_new();
        monitor_ = udev_ != nullptr ? ::udev_monitor_new_from_netlink(udev_, "udev") : nullptr;
        if (monitor_ != nullptr &&
            (::udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
             ::udev_monitor_enable_receiving(monitor_) < 0)) {
            ::udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
    }
}

TPortChangeWatch::~TPortChangeWatch() {
    if (monitor_ != nullptr) {
        ::udev_monitor_unref(monitor_);
    }
    if (udev_ != nullptr) {
        ::udev_unref(udev_);
    }
    if (inotify_ >= 0) {
        ::close(inotify_);
    }
}

std::vector<int> TPortChangeWatch::Descriptors() const {
    std::vector<int> descriptors;
    if (inotify_ >= 0) {
        descriptors.push_back(inotify_);
    }
    if (monitor_ != nullptr) {
        descriptors.push_back(::udev_monitor_get_fd(monitor_));
    }
    return descriptors;
}

bool TPortChangeWatch::TakeChanges() {
    // Both drained, whatever the first says.
    const bool folders = TakeFolderChanges();
    const bool devices = TakeDeviceChanges();
    return folders || devices;
}

void TPortChangeWatch::Arm() {
    if (inotify_ < 0) {
        return;
    }
    std::set<fs::path> wanted;
    for (const fs::path& folder : folders_) {
        if (fs::path existing = ExistingFolder(folder); !existing.empty()) {
            wanted.insert(std::move(existing));
        }
    }
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (wanted.count(it->first) == 0) {
            ::inotify_rm_watch(inotify_, it->second);
            it = watches_.erase(it);
        } else {
            ++it;
        }
    }
    for (const fs::path& path : wanted) {
        // Watching a path again is harmless; a folder that went and came back gets a new watch.
        const int watch = ::inotify_add_watch(inotify_, path.c_str(), FolderEvents);
        if (watch >= 0) {
            watches_[path] = watch;
        } else {
            watches_.erase(path);
        }
    }
}

bool TPortChangeWatch::TakeFolderChanges() {
    if (inotify_ < 0) {
        return false;
    }
    bool changed = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t length = ::read(inotify_, buffer.data(), buffer.size());
        if (length > 0) {
            changed = true;
            continue;
        }
        if (length < 0 && errno == EINTR) {
            continue;
        }
        break; // EAGAIN: drained
    }
    if (changed) {
        // A folder may have appeared (watch it now rather than its parent) or gone.
        Arm();
    }
    return changed;
}

bool TPortChangeWatch::TakeDeviceChanges() {
    if (monitor_ == nullptr) {
        return false;
    }
    bool changed = false;
    while (udev_device* device = ::udev_monitor_receive_device(monitor_)) {
        ::udev_device_unref(device);
        changed = true;
    }
    return changed;
}

} // namespace korvinta
