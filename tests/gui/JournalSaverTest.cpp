// "Сохранить журнал" driven through real widgets (offscreen): the file dialog, the progress
// dialog, the message box, and the spreadsheet way with the desktop's opener replaced.

#include "gui/JournalSaver.h"
#include "gui/ModuleFolder.h"

#include "app/Journal.h"
#include "gui/SpreadsheetQuery.h"
#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include "TopLevel.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace korvinta {
namespace {

// Creates the one QApplication the suite uses, or reuses one that is already running. The
// offscreen platform is set before construction so that the dialogs open without a display. argc
// and argv are static because QApplication keeps referring to them for as long as it lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "journal_saver_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // This must run before the QApplication constructor, because the platform plugin is chosen
        // there.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return qobject_cast<QApplication*>(QCoreApplication::instance())
                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                   : new QApplication(argc, argv);
    }();
    return *app;
}

// Reads the saved file as raw bytes. The path goes through QFile::encodeName, so a name like
// "журнал.csv" reaches the file system in the local 8-bit encoding.
std::string ReadBytes(const QString& path) {
    return ReadFileText(QFile::encodeName(path).toStdString());
}

// Records the URLs the saver asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // While a recorder lives, every file URL that QDesktopServices is asked to open goes to Open
    // instead of a desktop application. The destructor removes the handler, so only one recorder
    // should exist at a time.
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl& url) { Urls.append(url); }
};

// A window with the button, over a journal of `entries` entries.
class JournalSaverTest : public ::testing::Test {
protected:
    // The application must exist before SetUp builds any widget.
    static void SetUpTestSuite() { App(); }
    // The saver is a child of the window, and a button click calls Save on the fixture's journal,
    // so each test drives the whole path by clicking. The spreadsheet query starts out failing, so
    // Save goes through the file dialog. The spreadsheet test switches the query afterwards.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window_);
        button_ = new QPushButton(QStringLiteral("Сохранить журнал"), &window_);
        layout->addWidget(button_);
        saver_ = new JournalSaver(&window_);
        QObject::connect(button_, &QPushButton::clicked, saver_,
                         [this] { saver_->Save(journal_); });
        NoSpreadsheetApplication();
        window_.show();
    }
    // Closes any message box a test left open, so that WaitForWindow in the next test cannot find
    // a stale box.
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget) != nullptr) {
                widget->close();
            }
        }
    }

    // Adds one start entry with no parameters, then entries−1 request entries that share one
    // parameter set. In that set there are two conditioners and the second has UnitState 1. So
    // Fill(3) gives three entries.
    void Fill(int entries) {
        TSRCParams params;
        params.ConditionerCount = 2;
        params.Conditioners[1].UnitState = 1;
        journal_.Add(0, JournalEvent(jeStart), nullptr);
        for (int i = 1; i < entries; ++i) {
            journal_.Add(i, JournalEvent(jeRequest), &params);
        }
    }
    void NoSpreadsheetApplication() {
        // /bin/false prints nothing and exits with failure, which sends the saver to the file
        // dialog, as the dialog tests expect.
        saver_->Query().SetCommand(QStringLiteral("/bin/false"), {});
    }
    // /bin/echo prints its argument, so the query reads back a desktop-file name as if a
    // spreadsheet application were registered.
    void SpreadsheetApplication() {
        saver_->Query().SetCommand(QStringLiteral("/bin/echo"),
                                   {QStringLiteral("libreoffice-calc.desktop")});
    }

    // Presses the button and answers the file dialog with `name` in the temporary folder.
    QString PressAndChoose(const QString& name, const QString& filter) {
        button_->click();
        QFileDialog* dialog = WaitForWindow<QFileDialog>();
        if (dialog == nullptr) {
            ADD_FAILURE() << "no file dialog";
            return {};
        }
        // Checks how the saver set up the dialog: save mode, no overwrite prompt, exactly these
        // two filters in this order, and no default suffix.
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog->nameFilters(),
                  (QStringList{QStringLiteral("Текстовый файл c разделителями (*.csv)"),
                               QStringLiteral("Книга Excel (*.xlsx)")}));
        EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
        // Every path lies inside the temporary folder, so the later checks that the folder is
        // empty really show that nothing was written.
        const QString path = QString::fromStdString((folder_.Path() / name.toStdString()).string());
        // The filter is chosen before the name is typed. In WorkbookFilterWritesAWorkbook the name
        // "journal" has no extension, yet the file starts with "PK".
        dialog->selectNameFilter(filter);
        Type(dialog, path);
        // After Return the dialog must have closed. If it stays open, the message lists the files
        // it had selected.
        EXPECT_FALSE(dialog->isVisible()) << dialog->selectedFiles().join("|").toStdString();
        return path;
    }

    // Types the path into the name field and presses Enter, as the operator does.
    static void Type(QFileDialog* dialog, const QString& path) {
        // Type is a void helper because ASSERT_NE can only return from a void function. On failure
        // it returns before typing anything.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // If Finished has already fired, waiting would miss the signal and run out the time. Otherwise
    // it waits up to 60 s, which leaves room for the 200000-entry workbook.
    bool WaitFinished(QSignalSpy& spy) { return spy.count() > 0 || spy.wait(60000); }

    TempFolder folder_;
    TJournal journal_;
    QWidget window_;
    QPushButton* button_ = nullptr;
    JournalSaver* saver_ = nullptr;
};

TEST_F(JournalSaverTest, TextFileThroughTheDialog) {
    Fill(3);
    QSignalSpy finished(saver_, &JournalSaver::Finished);
    const QString path = PressAndChoose(QStringLiteral("журнал.csv"), JournalSaver::TextFilter);
    ASSERT_TRUE(WaitFinished(finished));
    // front().front() is the first argument of the first emission, which is the success flag.
    EXPECT_EQ(finished.front().front().toBool(), true);
    const std::string bytes = ReadBytes(path);
    // The header in Windows-1251, then three lines newest first.
    EXPECT_EQ(bytes.rfind("\xC4\xE0\xF2\xE0 / \xC2\xF0\xE5\xEC\xFF;", 0), 0u);
    // One header line plus three entries gives four newline characters.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 4);
    EXPECT_NE(
        bytes.find("\xC7\xE0\xEF\xF3\xF1\xEA \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB;;;;;;;;;;;\r\n"),
        std::string::npos);
    // Every line ends with CR LF, the last one included.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // Saving does not remove entries from the journal.
    EXPECT_EQ(journal_.Count(), 3u);
}

TEST_F(JournalSaverTest, WorkbookFilterWritesAWorkbook) {
    Fill(3);
    QSignalSpy finished(saver_, &JournalSaver::Finished);
    const QString path = PressAndChoose(QStringLiteral("journal"), JournalSaver::WorkbookFilter);
    ASSERT_TRUE(WaitFinished(finished));
    EXPECT_EQ(finished.front().front().toBool(), true);
    EXPECT_EQ(ReadBytes(path).substr(0, 2), "PK"); // a zip container; its content is tested in app
}

TEST_F(JournalSaverTest, AMissingWorkbookModuleIsToldAndNothingWritten) {
    Fill(3);
    // For this scope the module folder is the empty temporary folder, so the workbook module is
    // not there to be loaded.
    const test::ScopedModuleFolder notInstalled(folder_.Path());
    QSignalSpy finished(saver_, &JournalSaver::Finished);
    PressAndChoose(QStringLiteral("journal.xlsx"), JournalSaver::WorkbookFilter);
    ASSERT_TRUE(WaitFinished(finished));
    EXPECT_EQ(finished.front().front().toBool(), false);
    QMessageBox* box = WaitForWindow<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("модуль записи таблиц не загружен")))
        << box->text().toStdString();
    EXPECT_TRUE(box->text().contains(QStringLiteral("korvinta-workbook.so")))
        << box->text().toStdString();
    // Nothing was written: the folder meant for journal.xlsx is still empty.
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
}

TEST_F(JournalSaverTest, CancelledDialogWritesNothing) {
    Fill(3);
    QSignalSpy finished(saver_, &JournalSaver::Finished);
    button_->click();
    QFileDialog* dialog = WaitForWindow<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    // Rejecting the dialog is the operator's Cancel. Finished still arrives, carrying false.
    dialog->reject();
    ASSERT_TRUE(WaitFinished(finished));
    EXPECT_EQ(finished.front().front().toBool(), false);
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
    // Once the save is cancelled the saver is no longer busy, so another save can start.
    EXPECT_FALSE(saver_->Busy());
}

TEST_F(JournalSaverTest, FailureIsShownWithTheSystemsReason) {
    Fill(3);
    // "gone" exists while the dialog checks the typed path and is removed just before Return, so
    // the open fails later, inside the saver, with ENOENT.
    std::filesystem::create_directory(folder_.Path() / "gone");
    QSignalSpy finished(saver_, &JournalSaver::Finished);
    button_->click();
    QFileDialog* dialog = WaitForWindow<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    // The dialog checks the folder itself; it vanishes between the dialog and the save.
    const std::string path = (folder_.Path() / "gone" / "journal.csv").string();
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(path));
    std::filesystem::remove(folder_.Path() / "gone");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(WaitFinished(finished));
    EXPECT_EQ(finished.front().front().toBool(), false);
    QMessageBox* box = WaitForWindow<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("Не удалось сохранить журнал.")))
        << box->text().toStdString();
    // The box quotes the system's own wording for ENOENT, decoded from the local 8-bit encoding.
    EXPECT_TRUE(box->text().contains(QString::fromLocal8Bit(std::strerror(ENOENT))))
        << box->text().toStdString();
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
}

TEST_F(JournalSaverTest, CancelledSaveLeavesNothing) {
    // 200000 entries keep the workbook write running long enough for Cancel to be pressed while it
    // is still going.
    Fill(200000);
    QSignalSpy finished(saver_, &JournalSaver::Finished);
    PressAndChoose(QStringLiteral("journal.xlsx"), JournalSaver::WorkbookFilter);
    // The progress dialog is a child of the window, which is the saver's parent.
    QProgressDialog* progress = window_.findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    QPushButton* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(WaitFinished(finished));
    EXPECT_EQ(finished.front().front().toBool(), false);
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
    // Cancelling leaves every entry in the journal.
    EXPECT_EQ(journal_.Count(), 200000u);
}

TEST_F(JournalSaverTest, SpreadsheetApplicationGetsACachedWorkbook) {
    // The cached workbook lands in the temporary folder, so the path check below can hold. The
    // variable is unset at the end of the test.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(folder_.Path().string()));
    SpreadsheetApplication();
    Fill(3);
    UrlRecorder opener;
    QSignalSpy finished(saver_, &JournalSaver::Finished);
    button_->click();
    // A busy cursor is set as soon as the button is pressed, and it is gone once Finished arrives.
    EXPECT_EQ(QGuiApplication::overrideCursor() != nullptr, true);
    ASSERT_TRUE(WaitFinished(finished));
    EXPECT_EQ(finished.front().front().toBool(), true);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Exactly one file URL is opened, and it points to the cached workbook.
    ASSERT_EQ(opener.Urls.size(), 1);
    const QString path = opener.Urls.front().toLocalFile();
    EXPECT_TRUE(path.startsWith(QString::fromStdString(folder_.Path().string())))
        << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".xlsx")));
    EXPECT_EQ(ReadBytes(path).substr(0, 2), "PK");
    qunsetenv("XDG_CACHE_HOME");
}

TEST_F(JournalSaverTest, MissingQueryCommandMeansNoApplication) {
    // A query command that does not exist still leads to the file dialog. The test only needs
    // Finished to arrive after the dialog is rejected.
    saver_->Query().SetCommand(QStringLiteral("/nonexistent/xdg-mime"), {});
    Fill(1);
    QSignalSpy finished(saver_, &JournalSaver::Finished);
    button_->click();
    QFileDialog* dialog = WaitForWindow<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(WaitFinished(finished));
}

} // namespace
} // namespace korvinta

#include "JournalSaverTest.moc"
