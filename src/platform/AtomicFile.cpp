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

// The file a name stands for once its links are followed (a dangling link names the file the
// write creates). Gives up after as many links as the kernel follows.
std::filesystem::path FollowLinks(std::filesystem::path path) {
    constexpr int MaxLinks = 40;
    std::error_code error;
    for (int hop = 0; hop < MaxLinks &&
                      std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
         ++hop) {
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) {
            break;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// Makes a rename in folder survive a power cut; a folder that cannot be synced is left as is,
// since the new file is complete either way.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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
        WriteAll(bytes);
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
    SyncFolder(target_.parent_path());
}

void TAtomicFile::Save(const std::filesystem::path& fileName, std::string_view contents) {
    const std::filesystem::path target = FollowLinks(fileName);
    if (target.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(target.parent_path(), error);
        if (error) {
            throw std::system_error(error, target.string());
        }
    }
    TAtomicFile file(target);
    file.Write(contents);
    file.Commit();
}

void TAtomicFile::Flush() {
    WriteAll(buffer_);
    buffer_.clear();
}

void TAtomicFile::WriteAll(std::string_view rest) {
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
}

void TAtomicFile::Fail(int error) const {
    throw std::system_error(error, std::generic_category(), target_.string());
}

} // namespace korvinta
