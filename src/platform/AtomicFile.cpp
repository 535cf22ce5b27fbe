#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace korvinta {
namespace {

constexpr std::size_t BufferSize = 1 << 20;

// The process's file-creation mask, read without changing it (umask() would, for every thread).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    return 022;
}

// A replaced file keeps its permissions; a new one gets what creating it directly would give.
mode_t ModeFor(const std::filesystem::path& target) {
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    return 0666 & ~CurrentUmask();
}

} // namespace

TAtomicFile::TAtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        Fail(errno);
    }
    tempPath_ = pattern;
    if (fchmod(fd_, ModeFor(target_)) != 0) {
        Fail(errno);
    }
    buffer_.reserve(BufferSize);
}

TAtomicFile::~TAtomicFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
    if (!committed_ && !tempPath_.empty()) {
        unlink(tempPath_.c_str());
    }
}

void TAtomicFile::Write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > BufferSize) {
        Flush();
    }
    if (bytes.size() >= BufferSize) {
        buffer_ = bytes;
        Flush();
        return;
    }
    buffer_.append(bytes);
}

void TAtomicFile::Commit() {
    Flush();
    if (fsync(fd_) != 0) {
        Fail(errno);
    }
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0) {
        Fail(errno);
    }
    if (std::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        Fail(errno);
    }
    committed_ = true;
}

void TAtomicFile::Flush() {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd_, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno);
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    buffer_.clear();
}

void TAtomicFile::Fail(int error) const {
    throw std::system_error(error, std::generic_category(), target_.string());
}

} // namespace korvinta
