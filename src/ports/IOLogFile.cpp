/*
 * Opens the IO log for appending, creating it with mode 0644, takes an exclusive non-blocking
 * flock on it, and writes text until all of it is written or a write fails.
 */
#include "ports/IOLogFile.h"

#include "platform/Exception.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace korvinta {

TIOLogFile::TIOLogFile(const std::string& path)
    : fd_(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0) {
        throw Exception(path + ": " + std::system_category().message(errno));
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // A lock held through another open reports as EBUSY; the descriptor is closed here because
        // a throwing constructor runs no destructor.
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd_);
        throw Exception(path + ": " + std::system_category().message(error));
    }
}

TIOLogFile::~TIOLogFile() {
    ::close(fd_);
}

void TIOLogFile::Append(const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace korvinta
