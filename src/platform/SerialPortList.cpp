/*
 * Builds the system's port list from three folders, each entry becoming a full path. These are the
 * sysfs tty entries with a device link, the device folder's tty* entries that lead to
 * pseudo-terminals, and the runtime folder's pseudo-terminal links. The result is then sorted and
 * deduplicated. PortListed tests one name with the same checks without listing, and SerialPortList
 * hands out the system list or a replacement guarded by a mutex.
 */
#include "platform/SerialPortList.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>
#include <utility>

namespace korvinta {

namespace fs = std::filesystem;

namespace {

bool StartsWithTty(const std::string& entry) {
    return entry.rfind("tty", 0) == 0;
}

// A name that stands for one entry of a folder and nothing else.
bool PlainEntryName(const std::string& entry) {
    // The dot entries or a NUL would make folder/entry name something other than a single entry of
    // the folder.
    return !entry.empty() && entry != "." && entry != ".." &&
           entry.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// Calls visit with the name of every entry of folder; a missing or unreadable folder has none.
template <class Visit> void ForEachEntry(const fs::path& folder, Visit visit) {
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    // The non-throwing increment stops the walk at the first error, keeping the entries already
    // visited.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        visit(it->path().filename().string());
    }
}

} // namespace

bool TSerialPortList::PortListed(const std::string& name) const {
    const auto names = PortNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

TSerialPortDetails TSerialPortList::PortDetails(const std::string& /*name*/) const {
    return {};
}

TPortWatchPlan TSerialPortList::WatchPlan() const {
    return {};
}

bool TSerialPortList::PortPresent(const std::string& name) const {
    if (name.empty()) {
        return false;
    }
    if (PortListed(name)) {
        return true;
    }
    std::error_code error;
    const fs::path target = fs::canonical(name, error);
    // A link such as a stable name counts when its target is listed; the target is only tested
    // when it differs from the name already tested.
    if (!error && (target.string() != name && PortListed(target.string()))) {
        return true;
    }
    if (LeadsToPseudoTerminal(name)) {
        return true;
    }
    // symlink_status does not follow links, so only a name that is itself a character device
    // passes here.
    return fs::is_character_file(fs::symlink_status(name, error));
}

TSystemSerialPortList::TSystemSerialPortList(fs::path sysClassTty, fs::path devFolder,
                                             fs::path runtimeFolder)
    : sysClassTty_(std::move(sysClassTty)), devFolder_(std::move(devFolder)),
      runtimeFolder_(std::move(runtimeFolder)), detailsReader_(sysClassTty_, devFolder_) {}

TSerialPortDetails TSystemSerialPortList::PortDetails(const std::string& name) const {
    return detailsReader_.Details(name);
}

bool TSystemSerialPortList::HardwarePort(const std::string& entry) const {
    const fs::path tty = sysClassTty_ / entry;
    std::error_code error;
    // A dangling device link still counts, since only the link itself is looked at.
    if (!fs::exists(fs::symlink_status(tty / "device", error))) {
        return false;
    }
    // Serial-core drivers (8250 and its kind) register ports the hardware may not have; those
    // report the UART type 0. Other ports have no such attribute.
    std::ifstream typeFile(tty / "type");
    int type = 0;
    // A missing or unparsable type keeps the port; only a readable 0 drops it: "0" gives false,
    // "4" gives true.
    return !(typeFile >> type) || type != 0;
}

bool TSystemSerialPortList::VirtualDevPort(const std::string& entry) const {
    return StartsWithTty(entry) && LeadsToPseudoTerminal(devFolder_ / entry);
}

TPortWatchPlan TSystemSerialPortList::WatchPlan() const {
    TPortWatchPlan plan;
    plan.DeviceEvents = true;
    // Not the pseudo-terminal folder: every terminal opened on the desktop would wake the list.
    // A simulator that ends removes its link; one killed leaves it until the next change.
    plan.Folders = {sysClassTty_, devFolder_, devFolder_ / "serial" / "by-id"};
    if (!runtimeFolder_.empty()) {
        plan.Folders.push_back(runtimeFolder_);
    }
    return plan;
}

std::vector<std::string> TSystemSerialPortList::PortNames() const {
    std::vector<std::string> names;
    ForEachEntry(sysClassTty_, [&](const std::string& entry) {
        if (HardwarePort(entry)) {
            names.push_back((devFolder_ / entry).string());
        }
    });
    ForEachEntry(devFolder_, [&](const std::string& entry) {
        if (VirtualDevPort(entry)) {
            names.push_back((devFolder_ / entry).string());
        }
    });
    ForEachEntry(runtimeFolder_, [&](const std::string& entry) {
        if (LeadsToPseudoTerminal(runtimeFolder_ / entry)) {
            names.push_back((runtimeFolder_ / entry).string());
        }
    });
    // Both sysfs and the device folder can yield the same devFolder/entry path; sorting then
    // unique gives the promised byte-wise order without repeats.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool TSystemSerialPortList::PortListed(const std::string& name) const {
    const auto slash = name.rfind('/');
    if (slash == std::string::npos) {
        return false;
    }
    // Only the part after the last slash is looked up, so "/dev/ttyS0" is tested as entry ttyS0; a
    // name without a slash is never listed.
    const std::string entry = name.substr(slash + 1);
    if (!PlainEntryName(entry)) {
        return false;
    }
    // Only the exact spelling PortNames() would produce counts.
    if ((devFolder_ / entry).string() == name && (HardwarePort(entry) || VirtualDevPort(entry))) {
        return true;
    }
    // An empty runtime folder never matches; otherwise the spelling must match and the link must
    // lead to a pseudo-terminal right now.
    return !runtimeFolder_.empty() && (runtimeFolder_ / entry).string() == name &&
           LeadsToPseudoTerminal(runtimeFolder_ / entry);
}

fs::path KorvintaRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || !fs::path(runtime).is_absolute()) {
        return {};
    }
    return fs::path(runtime) / "korvinta";
}

namespace {

std::mutex replacementMutex;
std::shared_ptr<const TSerialPortList> replacement;

} // namespace

std::shared_ptr<const TSerialPortList> SerialPortList() {
    // Built once on the first call and kept for the program's life; the replacement is read under
    // the mutex, so SetSerialPortList may run on another thread.
    static const auto system = std::make_shared<const TSystemSerialPortList>(
        "/sys/class/tty", "/dev", KorvintaRuntimeFolder());
    std::lock_guard lock(replacementMutex);
    return replacement ? replacement : system;
}

void SetSerialPortList(std::shared_ptr<const TSerialPortList> list) {
    std::lock_guard lock(replacementMutex);
    // Passing nullptr empties the replacement, so SerialPortList answers with the system list
    // again.
    replacement = std::move(list);
}

} // namespace korvinta
