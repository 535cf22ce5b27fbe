#include "cli/PollDispatch.h"

#include "platform/ScopedVariable.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

// One store per site: given, a service's state folder, or the user's data folder.
TEST(PollDispatch, TheSitesStore) {
    PollOptions options;
    options.Site = "north";
    {
        const ScopedVariable state("STATE_DIRECTORY", "/var/lib/korvinta/north:/var/lib/other");
        EXPECT_EQ(PollDispatch::StorePath(options), "/var/lib/korvinta/north/journal.sqlite3");
        options.Store = "/srv/north.sqlite3";
        EXPECT_EQ(PollDispatch::StorePath(options), "/srv/north.sqlite3");
        options.Store.clear();
    }
    const ScopedVariable noState("STATE_DIRECTORY", nullptr);
    const ScopedVariable data("XDG_DATA_HOME", "/home/op/.data");
    EXPECT_EQ(PollDispatch::StorePath(options),
              "/home/op/.data/korvinta/sites/north/journal.sqlite3");
    // A relative state folder is no service's: the user's data folder is used.
    const ScopedVariable relative("STATE_DIRECTORY", "state");
    EXPECT_EQ(PollDispatch::StorePath(options),
              "/home/op/.data/korvinta/sites/north/journal.sqlite3");
}

} // namespace
} // namespace korvinta
