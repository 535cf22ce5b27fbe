#include "TestDriver.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

// Its own program, so that these are the first drivers of the process.
TEST(DriverID, CountsFromOneAndIsNeverReused) {
    auto first = Create<TTestDriver>(nullptr);
    EXPECT_EQ(first->DriverID(), 1u);
    auto second = Create<TTestDriver>(nullptr);
    EXPECT_EQ(second->DriverID(), 2u);
    first.reset();
    auto third = Create<TTestDriver>(nullptr);
    EXPECT_EQ(third->DriverID(), 3u);
}

} // namespace
} // namespace korvinta
