// libFuzzer entry: arbitrary bytes as the settings file and as a value written into it.

#include "platform/IniFileFuzz.h"
#include "Verdict.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// The file every run saves, removed when the fuzzer ends; in memory when the machine has a
// memory file system.
struct TRunFile {
    std::filesystem::path Path =
        (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path()) /
        ("korvinta-ini-fuzz-" + std::to_string(::getpid()) + ".ini");
    ~TRunFile() {
        std::error_code ignored;
        std::filesystem::remove(Path, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TRunFile file;
    return korvinta::FuzzVerdict(korvinta::RunIniFileProperty(data, size, file.Path));
}
