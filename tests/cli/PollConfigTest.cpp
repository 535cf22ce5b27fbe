/*
 * These tests cover WithConfigFile, which replaces a "--config FILE" argument with "--key=value"
 * options read from the file's [Poll] section. Those options go before the remaining command-line
 * arguments. A file key is dropped when the command line already gives that option. The fixture
 * writes each settings text into its own numbered file inside a temporary folder. Value checking
 * is left to PollOptions::Parse. WithConfigFile itself refuses bad files, a nested or repeated
 * --config, and a missing value, with exact usage messages.
 */
#include "cli/PollConfig.h"

#include "cli/PollOptions.h"
#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvinta {
namespace {

using Arguments = std::vector<std::string>;

class PollConfigTest : public ::testing::Test {
protected:
    // A settings file of its own for each call.
    std::string File(const std::string& text) {
        // files_ is incremented before use, so the first call writes site1.ini and the next
        // site2.ini; within one test no two texts share a path.
        const std::filesystem::path file =
            folder_.Path() / ("site" + std::to_string(++files_) + ".ini");
        WriteFileText(file, text);
        return file.string();
    }

    // The temporary folder lives as long as the test, so every path File returns stays valid for
    // the whole test body.
    TempFolder folder_;
    int files_ = 0;
};

TEST_F(PollConfigTest, WithoutConfigTheArgumentsStayAsTheyAre) {
    const Arguments arguments = {"--port", "p", "--period=5"};
    // Without --config the result equals the input exactly, keeping both the separate "--port p"
    // and the joined "--period=5" spellings.
    EXPECT_EQ(WithConfigFile(arguments), arguments);
}

TEST_F(PollConfigTest, KeysBecomeOptionsInFrontAndTheCommandLineOverridesThem) {
    // Only the [Poll] lines may become options: the comment line and the [Other] section's period
    // = 99 must not reach the result.
    const std::string file = File("; the site north\n"
                                  "[Poll]\n"
                                  "port = tcp://10.0.0.5\n"
                                  "period = 30\n"
                                  "site = north\n"
                                  "mqtt-writes = yes\n"
                                  "write = 10=30\n"
                                  "[Other]\n"
                                  "period = 99\n");
    // The command line names --period and --write, so the file's period = 30 and write = 10=30 are
    // dropped. The remaining keys keep file order (port, site, mqtt-writes) ahead of the
    // command-line arguments, and "--config FILE" itself disappears.
    EXPECT_EQ(WithConfigFile({"--config", file, "--period", "10", "--write=14=2"}),
              (Arguments{"--port=tcp://10.0.0.5", "--site=north", "--mqtt-writes=yes", "--period",
                         "10", "--write=14=2"}));
    // The file's period 30 and write 10=30 survive here. Because --mqtt-writes=no comes after the
    // file's "yes" and Parse keeps the later value, MqttWrites ends up false.
    const PollOptions options =
        PollOptions::Parse(WithConfigFile({"--config=" + file, "--mqtt-writes=no"}));
    EXPECT_EQ(options.Port, "tcp://10.0.0.5");
    EXPECT_EQ(options.Period, 30);
    EXPECT_EQ(options.Site, "north");
    EXPECT_FALSE(options.MqttWrites);
    EXPECT_EQ(options.Writes, (std::vector<RegisterWrite>{{10, 30}}));
}

// Every key is the option of its name, so an option added later works from the file as well.
TEST_F(PollConfigTest, AnyOptionCanBeAKey) {
    // Spaces around '=' are trimmed while the value keeps its colon; WithConfigFile passes the key
    // through and leaves it to Parse to know it.
    EXPECT_EQ(WithConfigFile({"--config", File("[Poll]\nfuture-option = 127.0.0.1:9\n")}),
              (Arguments{"--future-option=127.0.0.1:9"}));
}

TEST_F(PollConfigTest, ValuesAreCheckedAsOnTheCommandLine) {
    const std::string file = File("[Poll]\nport = p\nsite = a/b\n");
    // WithConfigFile accepts this file; the site name "a/b" is refused only by Parse, with the
    // same exception type as on the command line.
    EXPECT_THROW(PollOptions::Parse(WithConfigFile({"--config", file})), std::invalid_argument);
    const std::string unknown = File("[Poll]\nport = p\nspeed = 1\n");
    EXPECT_THROW(PollOptions::Parse(WithConfigFile({"--config", unknown})), std::invalid_argument);
}

TEST_F(PollConfigTest, FilesThatAreNoSettingsAreUsageErrors) {
    // A folder with a settings-file name, to reach the "not a regular file" message.
    const std::filesystem::path folder = folder_.Path() / "folder.ini";
    std::filesystem::create_directory(folder);
    struct Case {
        Arguments arguments;
        std::string message;
    };
    // The third line has no "=" and is not a section header.
    const std::string junk = File("[Poll]\nport = p\nthis is junk\n");
    const std::string binary = File("\x7f"
                                    "ELF\x02\x01\x01\n");
    const std::string other = File("[Other]\nport = p\n");
    const std::string empty = File("");
    const std::string nested = File("[Poll]\nconfig = other.ini\n");
    const std::string missing = (folder_.Path() / "missing.ini").string();
    // A valid file, named twice to reach the "given once" message.
    const std::string once = File("[Poll]\n");
    // Line numbers in messages count from 1 and include the [Poll] header, so the junk file's
    // faulty line is 3. An empty file reports a missing section, not a bad line.
    const Case cases[] = {
        {{"--config", junk},
         "--config " + junk + ": line 3 is no setting (expected [Poll] and KEY = VALUE lines)"},
        {{"--config", binary},
         "--config " + binary + ": line 1 is no setting (expected [Poll] and KEY = VALUE lines)"},
        {{"--config", other}, "--config " + other + ": no section [Poll]"},
        {{"--config", empty}, "--config " + empty + ": no section [Poll]"},
        {{"--config", nested}, "--config " + nested + ": a settings file names no other"},
        {{"--config", missing}, "--config " + missing + ": no such file"},
        {{"--config", folder.string()}, "--config " + folder.string() + ": not a regular file"},
        {{"--config"}, "--config needs a value"},
        {{"--config", once, "--config", once}, "--config is given once"},
    };
    // ADD_FAILURE rather than FAIL keeps the loop going, so one case that throws nothing does not
    // hide the others.
    for (const Case& c : cases) {
        try {
            WithConfigFile(c.arguments);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

} // namespace
} // namespace korvinta
