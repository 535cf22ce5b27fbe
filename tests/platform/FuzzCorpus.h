#pragma once

#include "platform/FileText.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvinta {

// One seed of a fuzz target's corpus.
struct TFuzzSeed {
    std::string Name;
    std::vector<std::uint8_t> Bytes;
};

// Every seed in a corpus folder, so a test can hold the target's promises over them in every
// build, not only under the fuzzer.
inline std::vector<TFuzzSeed> ReadFuzzCorpus(const std::filesystem::path& folder) {
    std::vector<TFuzzSeed> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string bytes = ReadFileText(entry.path());
        seeds.push_back({entry.path().filename().string(), {bytes.begin(), bytes.end()}});
    }
    return seeds;
}

} // namespace korvinta
