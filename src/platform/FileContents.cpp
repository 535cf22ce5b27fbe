#include "platform/FileContents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

TSmallFile ReadSmallFileState(const fs::path& fileName, std::size_t maxSize) {
    TSmallFile result;
    TFileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0) {
        result.Error = errno;
        result.State = result.Error == ENOENT ? sfsMissing : sfsUnreadable;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.State = sfsNotAFile;
        return result;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxSize) {
        result.State = sfsTooLarge;
        return result;
    }
    // Room for what fstat saw and a byte more, so that a file which grew since is read on: with
    // room doubled each time, up to one byte more than allowed, which tells a file too large.
    // (Not the whole limit at once: that costs a megabyte of zeros for a file of a few lines.)
    std::string& contents = result.Contents;
    contents.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t total = 0;
    for (;;) {
        if (total == contents.size()) {
            if (total > maxSize) {
                break;
            }
            contents.resize(std::min(2 * total, maxSize + 1));
        }
        const ssize_t got = ::read(file.Get(), contents.data() + total, contents.size() - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            result.Error = errno;
            result.State = sfsUnreadable;
            contents.clear();
            return result;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    if (total > maxSize) {
        result.State = sfsTooLarge;
        contents.clear();
        return result;
    }
    contents.resize(total);
    result.State = sfsRead;
    return result;
}

std::optional<std::string> ReadSmallFile(const fs::path& fileName, std::size_t maxSize) {
    TSmallFile file = ReadSmallFileState(fileName, maxSize);
    if (file.State != sfsRead) {
        return std::nullopt;
    }
    return std::move(file.Contents);
}

} // namespace korvinta
