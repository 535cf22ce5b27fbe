// The journal page of the main window: saving what the list shows, and clearing it.

#include "platform/FileText.h"

#include "TopLevel.h"
#include "WindowFixture.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace korvinta::test {
namespace {

class MainWindowJournalTest : public WindowTest {
protected:
    void SetUp() override {
        // A port that does not exist: every press of "Подключиться" journals a failure.
        UsePorts({(folder_.Path() / "ttyGone").string()});
        OpenWindow();
    }
};

TEST_F(MainWindowJournalTest, SaveWritesTheListAsATextFile) {
    Find<QPushButton>("BConnect")->click();
    ASSERT_EQ(JournalCount(), 2);
    Find<QPushButton>("BRegisterSave")->click();
    auto* dialog = WaitForWindow<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    const std::filesystem::path path = folder_.Path() / "journal.csv";
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path.string()));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(ServeUntil([&] { return std::filesystem::exists(path); }));

    const std::string bytes = ReadFileText(path);
    // Windows-1251: the header, then the failed connection above the start.
    const std::string header = "\xC4\xE0\xF2\xE0 / \xC2\xF0\xE5\xEC\xFF;";
    EXPECT_EQ(bytes.rfind(header, 0), 0u);
    const std::string failed = ";\xCE\xF8\xE8\xE1\xEA\xE0 \xEF\xEE\xE4\xEA\xEB\xFE\xF7\xE5\xED"
                               "\xE8\xFF \xEA ";
    const std::string started = ";\xC7\xE0\xEF\xF3\xF1\xEA \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB"
                                ";;;;;;;;;;;\r\n";
    ASSERT_NE(bytes.find(failed), std::string::npos);
    ASSERT_NE(bytes.find(started), std::string::npos);
    EXPECT_LT(bytes.find(failed), bytes.find(started));
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3);
    // Saving leaves the list as it was.
    EXPECT_EQ(JournalCount(), 2);
}

TEST_F(MainWindowJournalTest, ClearingEmptiesTheListAndNewEntriesFollow) {
    Find<QPushButton>("BConnect")->click();
    Find<QPushButton>("BRegisterClear")->click();
    EXPECT_EQ(JournalCount(), 0);
    Find<QPushButton>("BConnect")->click();
    EXPECT_EQ(JournalCount(), 1);
}

} // namespace
} // namespace korvinta::test
