#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <utility>

namespace korvinta {

namespace fs = std::filesystem;

namespace {

// Owns a file descriptor.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : fd_(fd) {}
    ~TFileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    TFileDescriptor(TFileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(TFileDescriptor&&) = delete;

    int Get() const { return fd_; }
    // Closes now: a write error the file system delays until closing shows here.
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

[[noreturn]] void ThrowSystemError(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The file a name stands for once its links are followed (a dangling link names the file the
// write creates). Gives up after as many links as the kernel follows.
fs::path FollowLinks(fs::path path) {
    constexpr int MaxLinks = 40;
    std::error_code error;
    for (int hop = 0; hop < MaxLinks && fs::is_symlink(fs::symlink_status(path, error)); ++hop) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            break;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// A new file beside fileName under a name nobody else uses.
std::pair<TFileDescriptor, fs::path> CreateFileBeside(const fs::path& fileName, mode_t mode) {
    constexpr int MaxAttempts = 100;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0;; ++attempt) {
        const fs::path name = fileName.parent_path() /
                              ("." + fileName.filename().string() + ".tmp-" +
                               std::to_string(::getpid()) + "-" + std::to_string(stamp + attempt));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            return {TFileDescriptor(fd), name};
        }
        if (errno != EEXIST || attempt == MaxAttempts) {
            ThrowSystemError(errno, "cannot create a file beside " + fileName.string());
        }
    }
}

// Makes a rename in folder survive a power cut; a folder that cannot be synced is left as is,
// since the new file is complete either way.
void SyncFolder(const fs::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::optional<std::string> ReadSmallFile(const fs::path& fileName, std::size_t maxSize) {
    TFileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > maxSize) {
        return std::nullopt;
    }
    // One byte more than allowed tells a file that grew since fstat.
    std::string contents(maxSize + 1, '\0');
    std::size_t total = 0;
    while (total < contents.size()) {
        const ssize_t got = ::read(file.Get(), contents.data() + total, contents.size() - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    if (total > maxSize) {
        return std::nullopt;
    }
    contents.resize(total);
    return contents;
}

void WriteFileAtomically(const fs::path& fileName, std::string_view contents) {
    const fs::path target = FollowLinks(fileName);
    const std::string what = "cannot save " + target.string();
    if (target.has_parent_path()) {
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        if (error) {
            throw std::system_error(error, what);
        }
    }
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = replacing ? (old.st_mode & 07777) : 0666;
    auto [file, temporary] = CreateFileBeside(target, mode);
    const auto fail = [&temporary = temporary, &what](int error) {
        ::unlink(temporary.c_str());
        ThrowSystemError(error, what);
    };
    if (replacing) {
        ::fchmod(file.Get(), mode); // the umask must not narrow what the old file allowed
    }
    if (!WriteAll(file.Get(), contents) || ::fsync(file.Get()) != 0 || !file.Close()) {
        fail(errno);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        fail(errno);
    }
    SyncFolder(target.parent_path());
}

} // namespace korvinta
