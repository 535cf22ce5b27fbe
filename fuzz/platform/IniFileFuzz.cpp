// libFuzzer entry: arbitrary bytes as the settings file and as a value written into it.

#include "platform/IniFileFuzz.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // In memory when the machine has a memory file system: every run saves the file.
    static const std::filesystem::path file =
        (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path()) /
        ("korvinta-ini-fuzz-" + std::to_string(::getpid()) + ".ini");
    const std::string broken = korvinta::RunIniFileProperty(data, size, file);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken promise: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
