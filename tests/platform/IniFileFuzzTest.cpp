#include "platform/IniFileFuzz.h"

#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace korvinta {
namespace {

// The fuzz target's promise over its seed corpus, so it is kept in every build, not only under
// the fuzzer.
TEST(IniFileFuzz, SeedCorpusKeepsThePromise) {
    const TempFolder folder;
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(INI_FILE_FUZZ_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(file),
                                             std::istreambuf_iterator<char>()};
        EXPECT_EQ(RunIniFileProperty(data.data(), data.size(), folder.Path() / "korvinta.ini"), "")
            << entry.path().filename();
        ++inputs;
    }
    EXPECT_GE(inputs, 10) << "corpus missing in " << INI_FILE_FUZZ_CORPUS;
}

} // namespace
} // namespace korvinta
