#pragma once

// Asks the desktop whether an application is registered for .xlsx files, without blocking the
// window: the query runs as a process and its answer arrives as a signal.

#include <QObject>
#include <QStringList>

class QProcess;

namespace korvinta {

class SpreadsheetQuery : public QObject {
    Q_OBJECT
public:
    explicit SpreadsheetQuery(QObject* parent = nullptr);

    // The command that prints the registered application (by default xdg-mime); tests replace it.
    void SetCommand(const QString& program, const QStringList& arguments);

    // Answers through Answered once; a query already running is left to finish.
    void Start();
    bool Running() const { return process_ != nullptr; }

signals:
    // True when the command named an application. A missing command, a failure or no answer
    // within the time limit all mean none.
    void Answered(bool registered);

private:
    void Finish(bool registered);

    QString program_;
    QStringList arguments_;
    QProcess* process_ = nullptr;
};

} // namespace korvinta
