#include "west/WestReplyFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace korvinta {
namespace {

// The fuzz target's promises over its seed corpus, so they are kept in every build, not only
// under the fuzzer.
TEST(WestReplyFuzz, SeedCorpusKeepsEveryPromise) {
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(WEST_FUZZ_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(file),
                                             std::istreambuf_iterator<char>()};
        EXPECT_EQ(RunWestReplies(data.data(), data.size()), "") << entry.path().filename();
        ++inputs;
    }
    EXPECT_GE(inputs, 10) << "corpus missing in " << WEST_FUZZ_CORPUS;
}

} // namespace
} // namespace korvinta
