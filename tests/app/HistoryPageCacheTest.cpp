// The history table's page cache: bounded, and the page used least recently goes first.

#include "app/HistoryPageCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace korvinta {
namespace {

std::shared_ptr<const THistoryRows> PageOf(std::size_t rows) {
    return std::make_shared<const THistoryRows>(
        std::make_shared<const TStoredEntries>(rows, TStoredJournalEntry{}));
}

TEST(HistoryPageCacheTest, KeepsAtMostItsCapacityDroppingTheLeastRecentlyUsed) {
    THistoryPageCache cache(3);
    EXPECT_EQ(cache.Find(0), nullptr);
    cache.Put(0, PageOf(1));
    cache.Put(1, PageOf(2));
    cache.Put(2, PageOf(3));
    ASSERT_NE(cache.Find(0), nullptr); // 0 used: 1 is now the least recent
    cache.Put(7, PageOf(4));
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_EQ(cache.Find(1), nullptr);
    ASSERT_NE(cache.Find(0), nullptr);
    EXPECT_EQ(cache.Find(0)->Count(), 1u);
    ASSERT_NE(cache.Find(7), nullptr);
    EXPECT_EQ(cache.Find(7)->Count(), 4u);
    // A page put again replaces itself, nothing else goes.
    cache.Put(2, PageOf(5));
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_EQ(cache.Find(2)->Count(), 5u);
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(cache.Find(0), nullptr);
}

} // namespace
} // namespace korvinta
