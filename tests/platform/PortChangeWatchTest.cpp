// Port changes told by folder events: what counts as a change, folders that appear later, and a
// plan without anything to watch.

#include "platform/PortChangeWatch.h"
#include "platform/TempFolder.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace korvinta {
namespace {

namespace fs = std::filesystem;

// Waits (bounded) for a descriptor to become readable, then asks the watch.
bool ChangeTold(TPortChangeWatch& watch, int waitMs) {
    std::vector<pollfd> fds;
    for (const int fd : watch.Descriptors()) {
        fds.push_back({fd, POLLIN, 0});
    }
    ::poll(fds.data(), fds.size(), waitMs);
    return watch.TakeChanges();
}

class PortChangeWatchTest : public ::testing::Test {
protected:
    fs::path Folder(const std::string& name) const { return root_.Path() / name; }
    TPortChangeWatch Watch(std::vector<fs::path> folders) const {
        return TPortChangeWatch(TPortWatchPlan{std::move(folders), false});
    }

    TempFolder root_;
};

TEST_F(PortChangeWatchTest, TellsEntriesComingAndGoing) {
    fs::create_directories(Folder("run"));
    std::ofstream(Folder("run") / "existing") << "x";
    const struct {
        const char* What;
        std::function<void(const fs::path&)> Change;
        bool Told;
    } cases[] = {
        {"an entry's contents written",
         [](const fs::path& f) { std::ofstream(f / "existing", std::ios::app) << "y"; }, false},
        {"a link made", [](const fs::path& f) { fs::create_symlink("/dev/null", f / "ttyV0"); },
         true},
        {"a link renamed over",
         [](const fs::path& f) {
             fs::create_symlink("/dev/null", f / "ttyV1.new");
             fs::rename(f / "ttyV1.new", f / "ttyV1");
         },
         true},
        {"an entry removed", [](const fs::path& f) { fs::remove(f / "existing"); }, true},
        {"nothing", [](const fs::path&) {}, false},
    };
    for (const auto& c : cases) {
        TPortChangeWatch watch = Watch({Folder("run")});
        ASSERT_FALSE(watch.Descriptors().empty());
        c.Change(Folder("run"));
        EXPECT_EQ(ChangeTold(watch, c.Told ? 5000 : 50), c.Told) << c.What;
        EXPECT_FALSE(watch.TakeChanges()) << c.What << ": told once";
    }
}

TEST_F(PortChangeWatchTest, FolderThatAppearsLaterIsWatchedThen) {
    // As $XDG_RUNTIME_DIR/korvinta before the first simulator, or /dev/serial/by-id before the
    // first adapter.
    TPortChangeWatch watch = Watch({Folder("run") / "korvinta"});
    fs::create_directories(Folder("run"));
    EXPECT_TRUE(ChangeTold(watch, 5000)) << "the parent appears";
    fs::create_directories(Folder("run") / "korvinta");
    EXPECT_TRUE(ChangeTold(watch, 5000)) << "the folder appears";
    fs::create_symlink("/dev/null", Folder("run") / "korvinta" / "ttyV0");
    EXPECT_TRUE(ChangeTold(watch, 5000)) << "a link in it";
    // Once the folder is there, its parent's other entries are none of its business.
    fs::create_directories(Folder("run") / "pulse");
    EXPECT_FALSE(ChangeTold(watch, 50));
    // Gone and back again.
    fs::remove_all(Folder("run") / "korvinta");
    EXPECT_TRUE(ChangeTold(watch, 5000));
    fs::create_directories(Folder("run") / "korvinta");
    EXPECT_TRUE(ChangeTold(watch, 5000));
    fs::create_symlink("/dev/null", Folder("run") / "korvinta" / "ttyV1");
    EXPECT_TRUE(ChangeTold(watch, 5000));
}

TEST_F(PortChangeWatchTest, NothingToWatchHasNoDescriptors) {
    TPortChangeWatch watch(TPortWatchPlan{});
    EXPECT_TRUE(watch.Descriptors().empty());
    EXPECT_FALSE(watch.TakeChanges());
}

TEST_F(PortChangeWatchTest, DeviceEventsWithoutDeviceManagerStillWatchFolders) {
    // In a container the device manager's monitor stays silent or cannot open; folders work.
    fs::create_directories(Folder("dev"));
    TPortChangeWatch watch(TPortWatchPlan{{Folder("dev")}, true});
    EXPECT_FALSE(watch.TakeChanges());
    std::ofstream(Folder("dev") / "ttyUSB0");
    EXPECT_TRUE(ChangeTold(watch, 5000));
}

} // namespace
} // namespace korvinta
