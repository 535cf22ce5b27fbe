#include "app/BusFrameFuzz.h"

#include "platform/FuzzCorpus.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

// The fuzz target's promises over its seed corpus, so they are kept in every build, not only
// under the fuzzer.
TEST(BusFrameFuzz, SeedCorpusKeepsEveryPromise) {
    const std::vector<TFuzzSeed> seeds = ReadFuzzCorpus(BUS_FRAME_FUZZ_CORPUS);
    EXPECT_GE(seeds.size(), 10U) << "corpus missing in " << BUS_FRAME_FUZZ_CORPUS;
    for (const TFuzzSeed& seed : seeds) {
        EXPECT_EQ(RunBusFrameProperty(seed.Bytes.data(), seed.Bytes.size()), "") << seed.Name;
    }
}

} // namespace
} // namespace korvinta
