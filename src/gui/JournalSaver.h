#pragma once

// "Сохранить журнал": when the desktop has a spreadsheet application for .xlsx, the journal goes
// into a workbook in the user's cache folder that is then opened there; otherwise the operator
// picks a file (semicolon text or workbook). The writing runs off the GUI thread on a snapshot
// of the journal, behind a progress dialog that can cancel; failures are told in a message box.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QProgressDialog;
class QTimer;
class QWidget;

namespace korvinta {

class SpreadsheetQuery;
class TJournal;
class TJournalRows;
struct JournalSaveJob;
struct JournalSaveResult;
template <class Result> class BackgroundTask;

class JournalSaver : public QObject {
    Q_OBJECT
public:
    explicit JournalSaver(QWidget* parent);
    // A save still running is cancelled; its thread cleans up after itself.
    ~JournalSaver() override;

    // Takes the snapshot and returns at once; ignored while a save is under way.
    void Save(const TJournal& journal);
    // Saves rows that nobody changes any more (they are shared, not copied).
    void Save(std::shared_ptr<const TJournalRows> rows);
    bool Busy() const { return snapshot_ != nullptr || job_ != nullptr; }

    // Where the question "is there a spreadsheet application" goes (tests replace its command).
    SpreadsheetQuery& Query() { return *query_; }

    // The dialog's filters; the "c" of the first is a Latin letter.
    static const QString TextFilter;
    static const QString WorkbookFilter;

signals:
    // The save ended: true when the file is written (and for the spreadsheet way handed to the
    // application), false when cancelled or failed (after its message).
    void Finished(bool saved);

private:
    void OnQueryAnswered(bool registered);
    void AskForFile();
    void Start(const QString& path, bool workbook, bool openWhenDone);
    void ShowProgress();
    void OnJobDone(const QString& error, bool cancelled);
    void ShowError(const QString& text);
    void End(bool saved);

    QWidget* parent_;
    SpreadsheetQuery* query_;
    std::shared_ptr<const TJournalRows> snapshot_;
    std::shared_ptr<JournalSaveJob> job_; // the save under way: what it writes and how far it is
    const std::unique_ptr<BackgroundTask<JournalSaveResult>> task_;
    QPointer<QProgressDialog> progress_;
    QTimer* progressTimer_;
    QString path_;
    bool openWhenDone_ = false;
    bool cursorBusy_ = false;
};

} // namespace korvinta
