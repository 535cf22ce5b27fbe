// The window keeps every journal entry in the journal store: a restart starts a new list but
// keeps the history, clearing the list leaves the store alone, and a store that cannot be used
// is told once in the status bar while the list goes on.

#include "WindowFixture.h"

#include "app/JournalDatabase.h"

#include <QPushButton>

namespace korvinta::test {
namespace {

class MainWindowStoreTest : public WindowTest {
protected:
    void SetUp() override {
        // A port that does not exist: every press of "Подключиться" journals a failure.
        UsePorts({(folder_.Path() / "ttyGone").string()});
    }

    // The stored events, oldest first; the window is closed first, which writes what is queued.
    std::vector<std::string> StoredEvents() {
        window_.reset();
        std::vector<std::string> events;
        for (const auto& entry :
             TJournalDatabase(StorePath(), TJournalDatabase::ReadOnly)
                 .Entries(0, std::numeric_limits<std::time_t>::max(), TJournalOrder::OldestFirst)) {
            events.push_back(entry.Event);
        }
        return events;
    }

    // The message panel's whole text: the panel itself shows it cut to its width.
    std::string Message() const { return Find<QLabel>("StatusPanel0")->toolTip().toStdString(); }

    std::string FailedConnection() const {
        return "Ошибка подключения к " + (folder_.Path() / "ttyGone").string();
    }
};

TEST_F(MainWindowStoreTest, ReopenedWindowStartsAFreshListOverTheSameHistory) {
    OpenWindow();
    Find<QPushButton>("BConnect")->click();
    const std::string shownTime = JournalCell(0, 0);
    const std::vector<std::string> firstRun = {"Запуск программы", FailedConnection()};
    ASSERT_EQ(StoredEvents(), firstRun);

    OpenWindow();
    EXPECT_EQ(JournalEvents(), std::vector<std::string>{"Запуск программы"});
    const std::vector<std::string> bothRuns = {"Запуск программы", FailedConnection(),
                                               "Запуск программы"};
    EXPECT_EQ(StoredEvents(), bothRuns);

    // Stored with the texts the list showed.
    const auto stored =
        TJournalDatabase(StorePath(), TJournalDatabase::ReadOnly)
            .Entries(0, std::numeric_limits<std::time_t>::max(), TJournalOrder::OldestFirst);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1].TimeText, shownTime);
    EXPECT_FALSE(stored[1].Cycle);
}

TEST_F(MainWindowStoreTest, ClearingTheListLeavesTheStoreAlone) {
    OpenWindow();
    Find<QPushButton>("BConnect")->click();
    Find<QPushButton>("BRegisterClear")->click();
    EXPECT_EQ(JournalCount(), 0);
    Find<QPushButton>("BConnect")->click();
    EXPECT_EQ(JournalEvents(), std::vector<std::string>{FailedConnection()});
    const std::vector<std::string> all = {"Запуск программы", FailedConnection(),
                                          FailedConnection()};
    EXPECT_EQ(StoredEvents(), all);
}

TEST_F(MainWindowStoreTest, UnusableStoreIsToldOnceAndTheListGoesOn) {
    // The store's folder cannot be made: its parent is a file.
    std::ofstream(folder_.Path() / "data") << "in the way";
    OpenWindow();
    const std::string expected =
        "Журнал не сохраняется на диск: " + (folder_.Path() / "data").string();
    ASSERT_TRUE(ServeUntil([&] { return Message().rfind(expected, 0) == 0; })) << Message();
    EXPECT_NE(Message().find("Not a directory"), std::string::npos) << Message();
    Find<QPushButton>("BConnect")->click();
    EXPECT_EQ(JournalCount(), 2);
    // The connection's own message replaces it, and the store does not repeat itself.
    Find<QLabel>("StatusPanel0")->clear();
    QApplication::processEvents();
    EXPECT_FALSE(ServeUntil([&] { return !PanelText(0).empty(); }, std::chrono::seconds(2)));
}

TEST_F(MainWindowStoreTest, DamagedStoreIsMovedAsideAndToldOnce) {
    std::filesystem::create_directories(StorePath().parent_path());
    std::ofstream(StorePath()) << std::string(8192, '?');
    OpenWindow();
    ASSERT_TRUE(ServeUntil([&] { return Message().rfind("Повреждённый", 0) == 0; }));
    const std::string notice = Message();
    const std::string prefix = "Повреждённый файл журнала перенесён в ";
    const std::string suffix = "; начат новый";
    ASSERT_EQ(notice.rfind(prefix, 0), 0u) << notice;
    ASSERT_GT(notice.size(), prefix.size() + suffix.size());
    ASSERT_EQ(notice.substr(notice.size() - suffix.size()), suffix) << notice;
    const std::filesystem::path aside =
        notice.substr(prefix.size(), notice.size() - prefix.size() - suffix.size());
    EXPECT_EQ(std::filesystem::file_size(aside), 8192u);
    EXPECT_EQ(StoredEvents(), std::vector<std::string>{"Запуск программы"});
}

} // namespace
} // namespace korvinta::test
