/*
 * Saves a journal snapshot off the GUI thread. Save takes the snapshot, shows a wait cursor and
 * asks SpreadsheetQuery whether a spreadsheet application is registered. If one is, Start writes a
 * workbook into the cache folder and opens it when done; otherwise AskForFile lets the operator
 * pick a file. Start hands a JournalSaveJob to the background task, and a timer copies the job's
 * counters into a progress dialog. OnJobDone tears this down, reports any failure and calls End,
 * which emits Finished. Busy holds from Save until End, through snapshot_ and then job_.
 */
#include "gui/JournalSaver.h"

#include "app/Journal.h"
#include "app/JournalTextFile.h"
#include "app/JournalWorkbook.h"
#include "gui/BackgroundTask.h"
#include "gui/SpreadsheetQuery.h"
#include "platform/SharedModule.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <exception>
#include <filesystem>
#include <string>

namespace korvinta {

// Shared by the window and the thread that writes; whichever ends last frees it.
struct JournalSaveJob {
    // Done and Total are written by the writing thread and read by ShowProgress on the GUI thread,
    // hence atomics.
    std::shared_ptr<const TJournalRows> Journal;
    std::filesystem::path Path;
    bool Workbook = false;
    std::atomic<std::size_t> Done{0};
    std::atomic<std::size_t> Total{0};
};

struct JournalSaveResult {
    QString Error; // the reason a save failed, empty when it did not
    bool Cancelled = false;
};

namespace {

// The dialog's range is 0 to 1000, so progress is shown in thousandths. The timer polls every 100
// ms, and the dialog appears only once a save has taken longer than 500 ms.
constexpr int ProgressSteps = 1000;
constexpr int ProgressPollMs = 100;
constexpr int ProgressDelayMs = 500;

const QString Title = QStringLiteral("Сохранение журнала");

// The workbook writer, loaded from its module on first use.
TSaveOutcome SaveWorkbook(const TJournalRows& journal, const std::filesystem::path& path,
                          const TSaveProgress& progress) {
    TSaveJournalWorkbook* save = nullptr;
    try {
        // The rethrown error puts a note about the workbook module in front of the loader's own
        // text.
        save = ModuleFunction<TSaveJournalWorkbook>(JournalWorkbookModule, JournalWorkbookEntry);
    } catch (const TModuleError& error) {
        throw TModuleError(std::string("модуль записи таблиц не загружен: ") + error.what());
    }
    // WorkbookEntriesPerSheet is passed through to the writer.
    return save(journal, path, progress, WorkbookEntriesPerSheet);
}

// Runs on the writing thread.
JournalSaveResult RunJob(JournalSaveJob& job, const TaskToken& token) {
    // The writer calls this as it goes. The return value tells it to go on, and it turns false
    // once the task's token is cancelled.
    const TSaveProgress progress = [&job, &token](std::size_t done, std::size_t total) {
        job.Done = done;
        job.Total = total;
        return !token.Cancelled();
    };
    try {
        const TSaveOutcome outcome = job.Workbook
                                         ? SaveWorkbook(*job.Journal, job.Path, progress)
                                         : SaveJournalText(*job.Journal, job.Path, progress);
        // A save that completes has an empty error; the cancelled flag comes only from the
        // writer's outcome.
        return {{}, outcome == TSaveOutcome::Cancelled};
    } catch (const std::exception& error) {
        // Any std::exception from either writer becomes the error text, converted from the local
        // 8-bit encoding. It is never reported as cancelled.
        return {QString::fromLocal8Bit(error.what()), false};
    }
}

// mkpath creates the cache folder when it is missing. The name carries the time to the second, so
// saves made in different seconds get different files.
QString CacheWorkbookPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/Журнал ") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) +
           QStringLiteral(".xlsx");
}

} // namespace

const QString JournalSaver::TextFilter = QStringLiteral("Текстовый файл c разделителями (*.csv)");
const QString JournalSaver::WorkbookFilter = QStringLiteral("Книга Excel (*.xlsx)");

JournalSaver::JournalSaver(QWidget* parent)
    : QObject(parent), parent_(parent), query_(new SpreadsheetQuery(this)),
      task_(std::make_unique<BackgroundTask<JournalSaveResult>>()),
      progressTimer_(new QTimer(this)) {
    connect(query_, &SpreadsheetQuery::Answered, this, &JournalSaver::OnQueryAnswered);
    progressTimer_->setInterval(ProgressPollMs);
    connect(progressTimer_, &QTimer::timeout, this, &JournalSaver::ShowProgress);
}

JournalSaver::~JournalSaver() {
    // A save still running is cancelled by its task, and its thread cleans up after itself.
    if (cursorBusy_) {
        QGuiApplication::restoreOverrideCursor();
    }
}

void JournalSaver::Save(const TJournal& journal) {
    if (!Busy()) {
        // The journal is copied only when no save is under way, and the copy becomes the shared
        // snapshot.
        Save(std::make_shared<const TJournal>(journal));
    }
}

void JournalSaver::Save(std::shared_ptr<const TJournalRows> rows) {
    if (Busy()) {
        return;
    }
    // Setting snapshot_ makes Busy true at once, so a second call while the query is running
    // returns early.
    snapshot_ = std::move(rows);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    cursorBusy_ = true;
    query_->Start();
}

void JournalSaver::OnQueryAnswered(bool registered) {
    if (registered) {
        // Spreadsheet path: the workbook goes to the cache folder and is opened afterwards. The
        // wait cursor stays on until OnJobDone.
        Start(CacheWorkbookPath(), true, true);
        return;
    }
    // The operator now chooses, so the wait cursor goes before the dialog appears.
    QGuiApplication::restoreOverrideCursor();
    cursorBusy_ = false;
    AskForFile();
}

void JournalSaver::AskForFile() {
    // Qt's own dialog, so it speaks the program's language; no preset name, no default
    // extension and no question before replacing a file.
    auto* dialog = new QFileDialog(parent_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({TextFilter, WorkbookFilter});
    dialog->setWindowModality(Qt::WindowModal);
    // A rejected dialog, or one with no file picked, ends the save through End(false), which also
    // drops the snapshot.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty()) {
            End(false);
            return;
        }
        const QString& path = files.front();
        // The filter or the extension decides the format: "a.xlsx" picked under the text filter is
        // still written as a workbook.
        const bool workbook = dialog->selectedNameFilter() == WorkbookFilter ||
                              path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
        Start(path, workbook, false);
    });
    dialog->open();
}

void JournalSaver::Start(const QString& path, bool workbook, bool openWhenDone) {
    path_ = path;
    openWhenDone_ = openWhenDone;
    job_ = std::make_shared<JournalSaveJob>();
    // The snapshot moves into the job: snapshot_ becomes null and job_ now keeps Busy true.
    job_->Journal = std::move(snapshot_);
    // The name is encoded the way Qt encodes local file names, so std::filesystem opens the same
    // file.
    job_->Path = QFile::encodeName(path).toStdString();
    job_->Workbook = workbook;

    progress_ = new QProgressDialog(QStringLiteral("Сохранение журнала…"), QStringLiteral("Отмена"),
                                    0, ProgressSteps, parent_);
    progress_->setWindowTitle(Title);
    progress_->setWindowModality(Qt::WindowModal);
    // Neither auto-close nor auto-reset: the dialog is not hidden or reset when its value reaches
    // the maximum, and only OnJobDone removes it.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumDuration(ProgressDelayMs);
    progress_->setValue(0);
    // The writing stops at its next entry and says it was cancelled.
    connect(progress_, &QProgressDialog::canceled, this, [this] { task_->Stop(); });
    progressTimer_->start();

    // The writing thread holds its own share of the job.
    task_->Start(
        [job = job_](const TaskToken& token) { return RunJob(*job, token); },
        [this](const JournalSaveResult& result) { OnJobDone(result.Error, result.Cancelled); });
}

void JournalSaver::ShowProgress() {
    if (!job_ || !progress_) {
        return;
    }
    // Total is read before Done.
    const std::size_t total = job_->Total;
    const std::size_t done = job_->Done;
    // Runs once, when every entry is written: the bar turns into a busy indicator (range 0 to 0)
    // and loses its Cancel button. The maximum() check keeps this from repeating.
    if (total > 0 && done == total && progress_->maximum() != 0) {
        // All entries are written; what remains (the workbook's compression) cannot be cancelled.
        progress_->setRange(0, 0);
        progress_->setLabelText(QStringLiteral("Завершение сохранения…"));
        progress_->setCancelButton(nullptr);
    }
    if (progress_->maximum() != 0) {
        // Scaled to thousandths: 300 of 1200 entries gives 300 * 1000 / 1200 = 250, a quarter of
        // the bar.
        progress_->setValue(total == 0 ? 0 : static_cast<int>(done * ProgressSteps / total));
    } else {
        progress_->setValue(0);
    }
}

void JournalSaver::OnJobDone(const QString& error, bool cancelled) {
    // The timer stops first, so ShowProgress never reads a job that is being released.
    progressTimer_->stop();
    if (progress_) {
        // deleteLater, and progress_ is a QPointer, so it reads null once the dialog is gone.
        progress_->deleteLater();
    }
    // With the snapshot already moved into the job, this makes Busy false.
    job_.reset();
    // The cursor is still overridden only on the spreadsheet path; the file-dialog path restored
    // it before asking.
    if (cursorBusy_) {
        QGuiApplication::restoreOverrideCursor();
        cursorBusy_ = false;
    }
    if (!error.isEmpty()) {
        ShowError(QStringLiteral("Не удалось сохранить журнал.\n%1").arg(error));
        End(false);
        return;
    }
    if (cancelled) {
        End(false);
        return;
    }
    // On the spreadsheet path the file is written but counts as not saved when no application
    // opens it.
    if (openWhenDone_ && !QDesktopServices::openUrl(QUrl::fromLocalFile(path_))) {
        ShowError(QStringLiteral("Не удалось открыть книгу «%1» программой электронных таблиц.")
                      .arg(QDir::toNativeSeparators(path_)));
        End(false);
        return;
    }
    End(true);
}

void JournalSaver::ShowError(const QString& text) {
    // Window-modal and opened without blocking; it deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::Critical, Title, text, QMessageBox::Ok, parent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void JournalSaver::End(bool saved) {
    // The snapshot is dropped before Finished is emitted, so Busy is false there and a slot on
    // Finished can start a new save.
    snapshot_.reset();
    emit Finished(saved);
}

} // namespace korvinta
