/*
 * Checks how modules are found and loaded. ProgramModuleFolders derives the search folders from a
 * program path, and ModuleEntry and ModuleFunction look for korvinta-<name>.so in the folders
 * given to SetModuleFolders. The fixture makes two empty folders inside a temporary folder and
 * copies the built test module into one of them when a test needs it. It also clears the folder
 * list after each test, so no test searches another's deleted folders. Failures are read back as
 * the text of a TModuleError.
 */
#include "platform/SharedModule.h"

#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korvinta {
namespace {

namespace fs = std::filesystem;

// For /usr/bin/korvinta, the program's folder is /usr/bin and its parent is /usr. That gives
// /usr/lib/korvinta/modules first and then /usr/bin itself.
TEST(ProgramModuleFolders, TheInstalledLayoutFirstThenTheProgramsOwnFolder) {
    EXPECT_EQ(ProgramModuleFolders("/usr/bin/korvinta"),
              (std::vector<fs::path>{"/usr/lib/korvinta/modules", "/usr/bin"}));
    EXPECT_EQ(ProgramModuleFolders("/opt/korvinta/bin/korvinta"),
              (std::vector<fs::path>{"/opt/korvinta/lib/korvinta/modules", "/opt/korvinta/bin"}));
}

class SharedModule : public ::testing::Test {
protected:
    void SetUp() override {
        first_ = folder_.Path() / "first";
        second_ = folder_.Path() / "second";
        fs::create_directories(first_);
        fs::create_directories(second_);
    }
    // An empty list here keeps later tests from searching folders that TempFolder has already
    // removed.
    void TearDown() override { SetModuleFolders({}); }

    // The test module as korvinta-answer.so in `folder`.
    static void Install(const fs::path& folder) {
        // copy_file with default options fails when the target exists, so callers remove any
        // earlier copy first.
        fs::copy_file(KORVINTA_TEST_MODULE, folder / "korvinta-answer.so");
    }

    // What ModuleEntry raised, empty when it raised nothing.
    static std::string Failure(const char* symbol = "korvinta_test_answer") {
        // ModuleEntry is called only for what it throws. Any exception other than TModuleError
        // passes out and fails the test.
        try {
            ModuleEntry("answer", symbol);
            return {};
        } catch (const TModuleError& error) {
            return error.what();
        }
    }

    TempFolder folder_;
    fs::path first_;
    fs::path second_;
};

// The module is only in the second folder, so the search must pass over the first. 42 is what the
// test module's entry returns.
TEST_F(SharedModule, TheFirstFolderThatHoldsItGivesTheEntry) {
    Install(second_);
    SetModuleFolders({first_, second_});
    EXPECT_EQ(ModuleFunction<int()>("answer", "korvinta_test_answer")(), 42);
}

TEST_F(SharedModule, EveryFailureNamesWhatWasLookedFor) {
    struct TCase {
        const char* Name;
        bool Garbage;   // a file that is no shared object in the first folder
        bool Installed; // the module in the second folder
        const char* Symbol;
        std::vector<std::string> Said;
    };
    const std::string file = (first_ / "korvinta-answer.so").string();
    const std::vector<TCase> cases{
        {"nowhere",
         false,
         false,
         "korvinta_test_answer",
         {"korvinta-answer.so", first_.string(), second_.string()}},
        {"no shared object", true, true, "korvinta_test_answer", {file}},
        {"no such entry", false, true, "korvinta_no_such_entry", {"korvinta_no_such_entry"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts with neither folder holding the module, since Install cannot overwrite
        // an existing copy.
        fs::remove(first_ / "korvinta-answer.so");
        fs::remove(second_ / "korvinta-answer.so");
        if (c.Garbage) {
            // The case expects the message to name this file rather than the valid copy in the
            // second folder. So the search is expected to stop at the first file it finds.
            std::ofstream(first_ / "korvinta-answer.so") << "not a shared object\n";
        }
        if (c.Installed) {
            Install(second_);
        }
        SetModuleFolders({first_, second_});
        const std::string said = Failure(c.Symbol);
        ASSERT_FALSE(said.empty());
        for (const std::string& part : c.Said) {
            EXPECT_NE(said.find(part), std::string::npos) << said;
        }
    }
}

// No folders are set and TearDown cleared any earlier list, yet the failure must still name the
// file it looked for.
TEST_F(SharedModule, NoFoldersSetIsAFailureToo) {
    EXPECT_NE(Failure().find("korvinta-answer.so"), std::string::npos);
}

} // namespace
} // namespace korvinta
