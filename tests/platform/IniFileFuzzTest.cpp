#include "platform/IniFileFuzz.h"

#include "platform/FuzzCorpus.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

// The fuzz target's promise over its seed corpus, so it is kept in every build, not only under
// the fuzzer.
TEST(IniFileFuzz, SeedCorpusKeepsThePromise) {
    const TempFolder folder;
    const std::vector<TFuzzSeed> seeds = ReadFuzzCorpus(INI_FILE_FUZZ_CORPUS);
    EXPECT_GE(seeds.size(), 10U) << "corpus missing in " << INI_FILE_FUZZ_CORPUS;
    for (const TFuzzSeed& seed : seeds) {
        EXPECT_EQ(RunIniFileProperty(seed.Bytes.data(), seed.Bytes.size(),
                                     folder.Path() / "korvinta.ini"),
                  "")
            << seed.Name;
    }
}

} // namespace
} // namespace korvinta
