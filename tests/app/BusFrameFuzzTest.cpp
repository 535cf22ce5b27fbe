#include "app/BusFrameFuzz.h"

#include "platform/FileText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace korvinta {
namespace {

// The fuzz target's promises over its seed corpus, so they are kept in every build, not only
// under the fuzzer.
TEST(BusFrameFuzz, SeedCorpusKeepsEveryPromise) {
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(BUS_FRAME_FUZZ_CORPUS)) {
        const std::string bytes = ReadFileText(entry.path());
        const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        EXPECT_EQ(RunBusFrameProperty(data.data(), data.size()), "") << entry.path().filename();
        ++inputs;
    }
    EXPECT_GE(inputs, 10) << "corpus missing in " << BUS_FRAME_FUZZ_CORPUS;
}

} // namespace
} // namespace korvinta
