// Both writers against what can go wrong: a failed or cancelled save leaves an existing file
// byte for byte as it was and no temporary file behind.

#include "app/JournalTextFile.h"
#include "app/JournalWorkbook.h"

#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <system_error>

namespace korvinta {
namespace {

using Writer = std::function<TSaveOutcome(const TJournal&, const std::filesystem::path&,
                                          const TSaveProgress&)>;

struct WriterCase {
    const char* Name;
    Writer Save;
};

// The content of old.csv before every test; the suite compares against it byte for byte after a
// failed or cancelled save, so any truncation or partial write shows up.
const std::string OldBytes = "the file saved before\r\n";

// Adds `entries` request events with indices 0 to entries-1, each given the address of the same
// params object set to nine conditioners.
TJournal LongJournal(int entries) {
    TSRCParams params;
    params.ConditionerCount = 9;
    TJournal journal;
    for (int i = 0; i < entries; ++i) {
        journal.Add(i, JournalEvent(jeRequest), &params);
    }
    return journal;
}

class JournalSaveFailure : public ::testing::TestWithParam<WriterCase> {
protected:
    // Runs before each test, so every case starts with an existing old.csv that the save must
    // leave untouched.
    void SetUp() override { WriteFileText(Old(), OldBytes); }
    std::filesystem::path Old() const { return folder_.Path() / "old.csv"; }

    // The error code the save raised, or 0 when it raised nothing.
    int SaveError(const std::filesystem::path& path) {
        // Only std::system_error is caught; any other exception escapes to gtest and fails the
        // test. The message must contain the path so the failure names its file.
        try {
            // The empty progress callback leaves the save to run to its end or to its error.
            GetParam().Save(journal_, path, {});
        } catch (const std::system_error& error) {
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos)
                << error.what();
            return error.code().value();
        }
        return 0;
    }

    // Runs the save in a child process prepared by `prepare`; the child's exit code is the
    // error number it saw (0 for a save that succeeded, 255 for anything else).
    int SaveErrorInChild(const std::filesystem::path& path, const std::function<void()>& prepare) {
        // Fork so that whatever prepare changes for the whole process (user and group ids, file
        // size limit, signal disposition) never reaches the test process.
        const pid_t child = fork();
        if (child == 0) {
            prepare();
            int code = 255;
            try {
                GetParam().Save(journal_, path, {});
                code = 0;
            } catch (const std::system_error& error) {
                // An exit status holds only 8 bits, so the error number is masked; the errno
                // values this suite expects are below 256 and pass through unchanged.
                code = error.code().value() & 0xFF;
            } catch (...) {
            }
            // _exit ends the child here, so it never returns into the test body that the parent is
            // also running.
            _exit(code);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal yields -1, which matches no expected error number.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // others lists entries the test made itself; any other name left in the folder, such as a
    // temporary file, fails the set comparison.
    void ExpectOnlyTheOldFile(const std::set<std::string>& others = {}) {
        EXPECT_EQ(ReadFileText(Old()), OldBytes);
        std::set<std::string> expected = others;
        expected.insert("old.csv");
        EXPECT_EQ(FolderNames(folder_.Path()), expected);
    }

    TempFolder folder_;
    TJournal journal_ = LongJournal(10000); // three progress reports, and more than the size limit
};

TEST_P(JournalSaveFailure, TargetIsAFolder) {
    std::filesystem::create_directory(folder_.Path() / "folder");
    EXPECT_EQ(SaveError(folder_.Path() / "folder"), EISDIR);
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path() / "folder"));
    ExpectOnlyTheOldFile({"folder"});
}

TEST_P(JournalSaveFailure, FolderIsMissing) {
    EXPECT_EQ(SaveError(folder_.Path() / "gone" / "journal"), ENOENT);
    ExpectOnlyTheOldFile();
}

TEST_P(JournalSaveFailure, FolderIsNotWritable) {
    // Root writes anywhere: the child gives up root first.
    chmod(folder_.Path().c_str(), 0555);
    // Dropping the group before the user is required, because after setuid a non-root process can
    // no longer change its group; exit code 254 makes the EACCES check fail rather than pass
    // unnoticed.
    const int error = SaveErrorInChild(Old(), [] {
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
                _exit(254);
            }
        }
    });
    // Permissions are restored before the checks so the folder can be listed and cleaned up.
    chmod(folder_.Path().c_str(), 0700);
    EXPECT_EQ(error, EACCES);
    ExpectOnlyTheOldFile();
}

TEST_P(JournalSaveFailure, DiskFillsUp) {
    // A file size limit stands in for a full disk: writes beyond it fail with EFBIG.
    const int error = SaveErrorInChild(Old(), [] {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(254);
        }
    });
    EXPECT_EQ(error, EFBIG);
    ExpectOnlyTheOldFile();
}

TEST_P(JournalSaveFailure, CancelledSaveLeavesNothing) {
    std::size_t reports = 0;
    const auto outcome =
        GetParam().Save(journal_, Old(), [&](std::size_t, std::size_t) { return ++reports < 3; });
    EXPECT_EQ(outcome, TSaveOutcome::Cancelled);
    EXPECT_EQ(reports, 3u);
    ExpectOnlyTheOldFile();
}

TEST_P(JournalSaveFailure, CancelledNewFileIsNotCreated) {
    // The callback refuses the first report, and new.xlsx must not appear for either writer.
    const auto outcome = GetParam().Save(journal_, folder_.Path() / "new.xlsx",
                                         [](std::size_t, std::size_t) { return false; });
    EXPECT_EQ(outcome, TSaveOutcome::Cancelled);
    ExpectOnlyTheOldFile();
}

TEST_P(JournalSaveFailure, ReplacedFileKeepsItsPermissions) {
    chmod(Old().c_str(), 0640);
    EXPECT_EQ(GetParam().Save(journal_, Old(), {}), TSaveOutcome::Saved);
    struct stat saved {};
    ASSERT_EQ(stat(Old().c_str(), &saved), 0);
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    EXPECT_EQ(saved.st_mode & 07777, 0640u);
    EXPECT_NE(ReadFileText(Old()), OldBytes);
}

TEST_P(JournalSaveFailure, CancelledAfterTheLastEntry) {
    const auto outcome = GetParam().Save(
        journal_, Old(), [&](std::size_t done, std::size_t total) { return done < total; });
    EXPECT_EQ(outcome, TSaveOutcome::Cancelled);
    ExpectOnlyTheOldFile();
}

// The name generator appends each writer's Name to the test name, so every test runs once as Text
// and once as Workbook.
INSTANTIATE_TEST_SUITE_P(
    Writers, JournalSaveFailure,
    ::testing::Values(
        WriterCase{"Text", [](const TJournal& j, const std::filesystem::path& p,
                              const TSaveProgress& r) { return SaveJournalText(j, p, r); }},
        WriterCase{"Workbook",
                   [](const TJournal& j, const std::filesystem::path& p, const TSaveProgress& r) {
                       return SaveJournalWorkbook(j, p, r);
                   }}),
    [](const auto& param) { return std::string(param.param.Name); });

} // namespace
} // namespace korvinta
