#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace korvinta {

// Makes files unreadable for the calling thread while it lives, root included: mode 000 stops
// an ordinary user, and root's thread checks files as the user "nobody" meanwhile (their folders
// are opened for that, so only the files themselves refuse).
class UnreadableFiles {
public:
    explicit UnreadableFiles(std::vector<std::filesystem::path> files) : files_(std::move(files)) {
        namespace fs = std::filesystem;
        for (const auto& file : files_) {
            fs::permissions(file, fs::perms::none);
            fs::permissions(file.parent_path(), fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add);
        }
        if (::geteuid() == 0 && !files_.empty()) {
            ::setfsuid(Nobody);
        }
    }
    ~UnreadableFiles() {
        if (::geteuid() == 0 && !files_.empty()) {
            ::setfsuid(0);
        }
        for (const auto& file : files_) {
            std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write);
        }
    }
    UnreadableFiles(const UnreadableFiles&) = delete;
    UnreadableFiles& operator=(const UnreadableFiles&) = delete;

private:
    static constexpr uid_t Nobody = 65534;
    std::vector<std::filesystem::path> files_;
};

} // namespace korvinta
