/*
 * Creates a raw-mode pseudo-terminal, keeps both its master and slave descriptors open, and
 * publishes the slave's path through a symbolic link placed by an atomic rename. The constructor
 * runs each step in order. On any failure it calls Close before rethrowing, so a half-made object
 * releases what it already opened. Close is shared with the destructor. It removes the link only
 * while the link still names this terminal, then closes both descriptors and sets them to -1, so a
 * second call does nothing. DefaultLinkPath picks the link's place when none is given.
 */
#include "sim/PtyLink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace korvinta {

namespace {

// Appends the text for the current errno, so it must be called straight after the failing system
// call, before anything else can change errno.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The target of a symbolic link, or empty when `path` is not one.
std::string LinkTarget(const std::string& path) {
    // readlink does not add a terminating zero, so the buffer is sized up front and then trimmed
    // to the length it returns.
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
        return {};
    }
    target.resize(static_cast<std::size_t>(length));
    return target;
}

} // namespace

PtyLink::PtyLink(const std::string& linkPath) : linkPath_(linkPath) {
    try {
        // Non-blocking, so a read on the master with nothing waiting returns at once. O_NOCTTY
        // keeps the terminal from becoming this process's controlling terminal.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master_ < 0) {
            Fail("cannot open a pseudo-terminal");
        }
        if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            Fail("cannot unlock the pseudo-terminal");
        }
        char name[128];
        if (::ptsname_r(master_, name, sizeof name) != 0) {
            Fail("cannot name the pseudo-terminal");
        }
        ptsPath_ = name;
        // The slave is opened here because the raw mode below is read and set through this
        // descriptor.
        slave_ = ::open(ptsPath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) {
            Fail("cannot open " + ptsPath_);
        }
        termios mode{};
        if (::tcgetattr(slave_, &mode) != 0) {
            Fail("cannot read the terminal mode");
        }
        ::cfmakeraw(&mode);
        if (::tcsetattr(slave_, TCSANOW, &mode) != 0) {
            Fail("cannot set raw mode");
        }

        struct stat existing {};
        // A path that does not exist yet, or an existing symbolic link, may be replaced. A regular
        // file or folder at that path is refused.
        if (::lstat(linkPath_.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
            throw std::runtime_error("refusing to replace " + linkPath_ +
                                     ": it is not a symbolic link");
        }
        // Made beside the link and renamed over it, so the path never points nowhere.
        const std::string temporary = linkPath_ + ".new" + std::to_string(::getpid());
        ::unlink(temporary.c_str());
        // The process id in the temporary name keeps simulators started together apart. A stale
        // temporary left by an earlier run was unlinked just before.
        if (::symlink(ptsPath_.c_str(), temporary.c_str()) != 0) {
            Fail("cannot create the link " + linkPath_);
        }
        if (::rename(temporary.c_str(), linkPath_.c_str()) != 0) {
            // errno is saved because the unlink may overwrite it, and Fail reports errno.
            const int error = errno;
            ::unlink(temporary.c_str());
            errno = error;
            Fail("cannot create the link " + linkPath_);
        }
        // Set only after the rename succeeds, so Close removes no link that this object did not
        // place.
        linked_ = true;
    } catch (...) {
        // A destructor does not run for a constructor that throws, so descriptors and any link are
        // released here.
        Close();
        throw;
    }
}

PtyLink::~PtyLink() {
    Close();
}

void PtyLink::Close() {
    // Another simulator may have taken the path over since; its link stays.
    if (linked_ && LinkTarget(linkPath_) == ptsPath_) {
        ::unlink(linkPath_.c_str());
    }
    linked_ = false;
    if (slave_ >= 0) {
        ::close(slave_);
        slave_ = -1;
    }
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

// access checks writability with the real user ID. For example, a writable /dev gives /dev/ttyV0.
std::string DefaultLinkPath(const std::string& devDir, const char* runtimeDir) {
    if (::access(devDir.c_str(), W_OK) == 0) {
        return devDir + "/ttyV0";
    }
    if (runtimeDir == nullptr || *runtimeDir == '\0') {
        throw std::runtime_error(devDir + " is not writable and XDG_RUNTIME_DIR is not set: "
                                          "give the link with --link");
    }
    const std::string folder = std::string(runtimeDir) + "/korvinta";
    // EEXIST is accepted so that later runs reuse the folder.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Fail("cannot create " + folder);
    }
    return folder + "/ttyV0";
}

} // namespace korvinta
