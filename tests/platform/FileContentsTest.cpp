#include "platform/FileContents.h"

#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace korvinta {
namespace {

constexpr std::size_t SmallLimit = 100;

struct TSizeCase {
    std::size_t Size;
    TSmallFileState State;
};

class SmallFileSize : public ::testing::TestWithParam<TSizeCase> {};

// Read whole up to the limit, byte for byte; one byte over is too large.
TEST_P(SmallFileSize, ReadWholeUpToTheLimit) {
    const TempFolder folder;
    const auto path = folder.Path() / "file";
    std::string bytes;
    for (std::size_t i = 0; i < GetParam().Size; ++i) {
        bytes.push_back(static_cast<char>('a' + i % 26));
    }
    std::ofstream(path, std::ios::binary) << bytes;
    const TSmallFile file = ReadSmallFileState(path, SmallLimit);
    EXPECT_EQ(file.State, GetParam().State);
    EXPECT_EQ(file.Contents, GetParam().State == sfsRead ? bytes : "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallFileSize,
                         ::testing::Values(TSizeCase{0, sfsRead}, TSizeCase{1, sfsRead},
                                           TSizeCase{SmallLimit - 1, sfsRead},
                                           TSizeCase{SmallLimit, sfsRead},
                                           TSizeCase{SmallLimit + 1, sfsTooLarge}));

// A file whose size says nothing (the kernel's files report 0) is read on past that size, and
// still only up to the limit.
TEST(SmallFile, ReadsPastTheSizeTheFileReports) {
    const TSmallFile whole = ReadSmallFileState("/proc/self/status", 1 << 20);
    ASSERT_EQ(whole.State, sfsRead);
    EXPECT_EQ(whole.Contents.rfind("Name:", 0), 0U);
    EXPECT_GT(whole.Contents.size(), 64U);
    EXPECT_EQ(ReadSmallFileState("/proc/self/status", 64).State, sfsTooLarge);
}

} // namespace
} // namespace korvinta
