/*
 * Tests TAtomicFile, which writes into a temporary file in the target's folder and puts it in
 * place only on Commit, so the target keeps its old content or stays absent until then. Each test
 * gets a fresh TempFolder, and FolderNames checks that no temporary file is left behind after
 * Commit, after abandoning the file, or after an error. The tests also cover the mode a committed
 * file gets under the umask and the errno and path that a failure reports.
 */
#include "platform/AtomicFile.h"

#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

namespace korvinta {
namespace {

class AtomicFile : public ::testing::Test {
protected:
    std::filesystem::path Target() const { return folder_.Path() / "file.txt"; }
    TempFolder folder_;
};

TEST_F(AtomicFile, CommitPutsTheWholeFileInPlace) {
    // 3 << 20 is 3 MiB, so the writes cannot all sit in one buffer fill, and the target still must
    // not exist before Commit.
    const std::string big(3 << 20, 'b'); // more than the buffer holds
    {
        TAtomicFile file(Target());
        EXPECT_EQ(file.TempPath().parent_path(), folder_.Path());
        file.Write("first;");
        file.Write(big);
        file.Write(";last\r\n");
        EXPECT_FALSE(std::filesystem::exists(Target()));
        file.Commit();
    }
    EXPECT_EQ(ReadFileText(Target()), "first;" + big + ";last\r\n");
    EXPECT_EQ(FolderNames(folder_.Path()), std::set<std::string>{"file.txt"});
}

TEST_F(AtomicFile, ReplacesAnExistingFile) {
    std::ofstream(Target()) << "old";
    TAtomicFile file(Target());
    file.Write("new");
    // Until Commit the old content stays readable under the target name.
    EXPECT_EQ(ReadFileText(Target()), "old");
    file.Commit();
    EXPECT_EQ(ReadFileText(Target()), "new");
}

TEST_F(AtomicFile, AbandonedFileLeavesTheOldOneAndNothingElse) {
    std::ofstream(Target()) << "old";
    {
        TAtomicFile file(Target());
        // Leaving scope without Commit abandons the file, even after 2 MiB were written.
        file.Write(std::string(2 << 20, 'x'));
    }
    EXPECT_EQ(ReadFileText(Target()), "old");
    EXPECT_EQ(FolderNames(folder_.Path()), std::set<std::string>{"file.txt"});
}

TEST_F(AtomicFile, NewFileGetsTheUsualPermissions) {
    // 0666 masked by 027 gives 0640, so the committed file must carry the mode a plain new file
    // would get. The old umask is restored before any assertion, so a failing check cannot leak
    // the mask into later tests.
    const mode_t mask = umask(027);
    {
        TAtomicFile file(Target());
        file.Commit();
    }
    umask(mask);
    struct stat saved {};
    ASSERT_EQ(stat(Target().c_str(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 07777, 0640u);
}

TEST_F(AtomicFile, ErrorsNameTheTargetAndTheReason) {
    struct Case {
        std::filesystem::path Path;
        int Error;
    };
    std::filesystem::create_directory(folder_.Path() / "folder");
    // A missing parent folder gives ENOENT and a folder as the target gives EISDIR. Construction,
    // Write and Commit sit in one try because the test does not fix which of them throws.
    const std::vector<Case> cases = {
        {folder_.Path() / "missing" / "file.txt", ENOENT},
        {folder_.Path() / "folder", EISDIR},
    };
    for (const auto& c : cases) {
        try {
            TAtomicFile file(c.Path);
            file.Write("text");
            file.Commit();
            ADD_FAILURE() << c.Path << " saved";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), c.Error) << c.Path;
            EXPECT_NE(std::string(error.what()).find(c.Path.string()), std::string::npos);
        }
    }
    // Neither failure may leave a temporary file in the test folder or inside the folder that was
    // the target.
    EXPECT_EQ(FolderNames(folder_.Path()), std::set<std::string>{"folder"});
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path() / "folder"));
}

} // namespace
} // namespace korvinta
