#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace korvinta {

// The file a fuzz entry writes every run, one per fuzzing process, removed when the fuzzer ends;
// in memory when the machine has a memory file system.
class TRunFile {
public:
    explicit TRunFile(const std::string& stem)
        : path_((std::filesystem::is_directory("/dev/shm")
                     ? std::filesystem::path("/dev/shm")
                     : std::filesystem::temp_directory_path()) /
                (stem + "-" + std::to_string(::getpid()) + ".ini")) {}
    ~TRunFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TRunFile(const TRunFile&) = delete;
    TRunFile& operator=(const TRunFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace korvinta
