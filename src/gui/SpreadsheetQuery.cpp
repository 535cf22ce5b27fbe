/*
 * Runs a command, by default xdg-mime asking for the default application of the .xlsx MIME type,
 * as a child QProcess, and reports through Answered whether it printed a name. The answer comes by
 * one of two paths: finished, judged by exit status, code and output, or errorOccurred when the
 * program cannot start. A single-shot timer kills a process still running after AnswerTimeoutMs,
 * and that process then ends through finished. Finish answers once per query and clears process_,
 * so Start can run again.
 */
#include "gui/SpreadsheetQuery.h"

#include <QProcess>
#include <QTimer>

namespace korvinta {
namespace {

// xdg-mime answers at once; a desktop that hangs must not hold the save up for long.
constexpr int AnswerTimeoutMs = 3000;

} // namespace

SpreadsheetQuery::SpreadsheetQuery(QObject* parent)
    : QObject(parent), program_(QStringLiteral("xdg-mime")),
      arguments_{
          QStringLiteral("query"), QStringLiteral("default"),
          QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")} {}

void SpreadsheetQuery::SetCommand(const QString& program, const QStringList& arguments) {
    program_ = program;
    arguments_ = arguments;
}

void SpreadsheetQuery::Start() {
    // A second Start while one runs does nothing; the running query's answer serves both.
    if (process_ != nullptr) {
        return;
    }
    process_ = new QProcess(this);
    QProcess* process = process_;
    connect(process, &QProcess::finished, this,
            [this, process](int code, QProcess::ExitStatus status) {
                // Named only on a normal exit with code 0 and non-blank output; a killed process
                // ends as a crash and counts as none.
                const bool named = status == QProcess::NormalExit && code == 0 &&
                                   !process->readAllStandardOutput().trimmed().isEmpty();
                Finish(named);
            });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other errors, crashes and kills among them, are followed by finished, which answers.
        if (error == QProcess::FailedToStart) { // no finished() follows
            Finish(false);
        }
    });
    // The timer's context is the process, so once the process is deleted the timer no longer calls
    // kill.
    QTimer::singleShot(AnswerTimeoutMs, process, [process] { process->kill(); });
    process->start(program_, arguments_, QIODevice::ReadOnly);
}

void SpreadsheetQuery::Finish(bool registered) {
    if (process_ == nullptr) {
        return;
    }
    // Disconnected before deleteLater so that late signals from the ending process cannot call
    // Finish again.
    process_->disconnect(this);
    process_->deleteLater();
    process_ = nullptr;
    emit Answered(registered);
}

} // namespace korvinta
