/*
 * Checks PtyLink, which opens a pseudo-terminal and links a path to its slave side, and
 * DefaultLinkPath, which picks where that link goes. Each test works inside its own temporary
 * folder. The tests cover the lifetime of the link, raw mode on the slave side, bytes carried both
 * ways, the absence of a hangup after a client closes, the replacing of old links only, and the
 * fallback to a runtime folder.
 */
#include "sim/PtyLink.h"

#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace korvinta {
namespace {

namespace fs = std::filesystem;

class PtyLinkTest : public ::testing::Test {
protected:
    // The link path, inside the test's own temporary folder.
    std::string Link() const { return (folder_.Path() / "ttyV0").string(); }

    TempFolder folder_;
};

TEST_F(PtyLinkTest, LinksThePseudoTerminalAndRemovesTheLinkAtTheEnd) {
    {
        // The inner scope ends the PtyLink before the check below, so its destructor is what
        // removes the link.
        const PtyLink pty(Link());
        EXPECT_TRUE(pty.PtsPath().starts_with("/dev/pts/"));
        EXPECT_EQ(pty.LinkPath(), Link());
        ASSERT_TRUE(fs::is_symlink(Link()));
        EXPECT_EQ(fs::read_symlink(Link()), pty.PtsPath());
        // is_character_file follows the link to the /dev/pts device.
        EXPECT_TRUE(fs::is_character_file(Link()));
    }
    // symlink_status does not follow the link, so a dangling link would still count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Link())));
}

TEST_F(PtyLinkTest, TheSlaveSideIsRawAndCarriesBytesBothWays) {
    const PtyLink pty(Link());
    const int client = ::open(Link().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(client, 0);
    termios mode{};
    ASSERT_EQ(::tcgetattr(client, &mode), 0);
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(mode.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);

    // CR and LF would be translated, 0x03 would raise a signal and 0x11 would act as XON in a
    // cooked terminal, so all must arrive unchanged.
    const std::uint8_t request[] = {'\r', '\n', 0x03, 0x11, 0xFF};
    ASSERT_EQ(::write(client, request, sizeof request), 5);
    pollfd fd{pty.MasterFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&fd, 1, 5000), 1);
    std::uint8_t received[8]{};
    // The buffer has room for 8, and exactly the 5 bytes come through, with nothing added.
    ASSERT_EQ(::read(pty.MasterFd(), received, sizeof received), 5);
    EXPECT_EQ(std::memcmp(received, request, 5), 0);

    ASSERT_EQ(::write(pty.MasterFd(), request, sizeof request), 5);
    pollfd back{client, POLLIN, 0};
    ASSERT_EQ(::poll(&back, 1, 5000), 1);
    ASSERT_EQ(::read(client, received, sizeof received), 5);
    EXPECT_EQ(std::memcmp(received, request, 5), 0);
    ::close(client);
}

TEST_F(PtyLinkTest, AMasterClosingTheSlaveSideLeavesNoHangUp) {
    const PtyLink pty(Link());
    // A second round shows that a client's earlier close left no hangup behind either.
    for (int round = 0; round < 2; ++round) {
        const int client = ::open(Link().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(client, 0);
        ::close(client);
        pollfd fd{pty.MasterFd(), POLLIN, 0};
        // A zero timeout only samples the current state.
        EXPECT_EQ(::poll(&fd, 1, 0), 0) << "nothing to report, no POLLHUP";
    }
}

TEST_F(PtyLinkTest, ReplacesAnOldLink) {
    fs::create_symlink("/dev/null", Link());
    const PtyLink pty(Link());
    EXPECT_EQ(fs::read_symlink(Link()), pty.PtsPath());
}

TEST_F(PtyLinkTest, RefusesToReplaceWhatIsNotALink) {
    {
        std::ofstream file(Link());
        file << "keep me";
    }
    // The constructor throws and leaves the regular file and its text untouched.
    EXPECT_THROW(PtyLink pty(Link()), std::runtime_error);
    std::ifstream file(Link());
    std::string content;
    std::getline(file, content);
    EXPECT_EQ(content, "keep me");

    const std::string folder = (folder_.Path() / "folder").string();
    fs::create_directory(folder);
    // A directory at the path is refused the same way.
    EXPECT_THROW(PtyLink pty(folder), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(PtyLinkTest, ALinkInAMissingFolderIsAnError) {
    EXPECT_THROW(PtyLink pty((folder_.Path() / "missing" / "ttyV0").string()), std::runtime_error);
}

TEST_F(PtyLinkTest, ALinkTakenOverByAnotherIsLeftAlone) {
    auto first = std::make_unique<PtyLink>(Link());
    const PtyLink second(Link());
    // The link now points at the second pty, so destroying the first leaves it in place.
    first.reset();
    ASSERT_TRUE(fs::is_symlink(Link()));
    EXPECT_EQ(fs::read_symlink(Link()), second.PtsPath());
}

TEST_F(PtyLinkTest, DefaultPlaceIsTheDeviceFolderWhenWritable) {
    // With a usable device folder, a null runtime folder does not matter.
    EXPECT_EQ(DefaultLinkPath(folder_.Path().string(), nullptr),
              (folder_.Path() / "ttyV0").string());
}

TEST_F(PtyLinkTest, DefaultPlaceFallsBackToTheRuntimeFolder) {
    const std::string missing = (folder_.Path() / "no-dev").string();
    const std::string runtime = folder_.Path().string();
    // The fallback creates a korvinta folder inside the runtime folder, readable only by its owner
    // (0700).
    EXPECT_EQ(DefaultLinkPath(missing, runtime.c_str()), runtime + "/korvinta/ttyV0");
    struct stat info {};
    ASSERT_EQ(::stat((runtime + "/korvinta").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A second call finds the folder there.
    EXPECT_EQ(DefaultLinkPath(missing, runtime.c_str()), runtime + "/korvinta/ttyV0");
    // With no device folder and no runtime folder, null or empty, DefaultLinkPath throws.
    EXPECT_THROW(DefaultLinkPath(missing, nullptr), std::runtime_error);
    EXPECT_THROW(DefaultLinkPath(missing, ""), std::runtime_error);
}

} // namespace
} // namespace korvinta
