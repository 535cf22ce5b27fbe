// korvinta-poll on a port the user may not open: the answer names the group dialout.

#include "sim/ChildProcess.h"

#include "platform/PseudoTerminal.h"
#include "platform/TempFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;

TEST(PortPermission, ADeniedPortNamesTheDialoutGroup) {
    const PseudoTerminal pty;
    const std::string& name = pty.Path();
    ASSERT_EQ(chmod(name.c_str(), 0), 0);

    // Root opens any file: the poller then runs as the unprivileged user nobody.
    std::vector<std::string> argv;
    if (geteuid() == 0) {
        argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    argv.insert(argv.end(), {KORVINTA_POLL_BINARY, "--port", name, "--cycles", "1"});
    TempFolder folder;
    const std::string errors = (folder.Path() / "poll.err").string();
    ChildProcess poll;
    ASSERT_TRUE(poll.Spawn(argv, errors));

    const std::optional<std::string> line = poll.ReadLine(20s);
    ASSERT_TRUE(line) << "no answer";
    const auto event = nlohmann::json::parse(*line);
    EXPECT_EQ(event["event"], std::string("Ошибка подключения к ") + name);
    EXPECT_EQ(event["error"], "Permission denied");
    ASSERT_TRUE(event.contains("hint")) << *line;
    const std::string hint = event["hint"];
    EXPECT_NE(hint.find("dialout"), std::string::npos) << hint;
    EXPECT_NE(hint.find("sudo usermod -aG dialout $USER"), std::string::npos) << hint;
    const std::optional<int> status = poll.Wait(10s);
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0);
}

} // namespace
} // namespace korvinta::test
