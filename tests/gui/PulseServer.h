#pragma once

// A private PulseAudio server for tests: one null sink whose monitor can be recorded, on a
// socket in a temporary folder, so no desktop sound server is touched or needed.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace korvinta::test {

class TPulseServer {
public:
    // Starts the server on `socket` (by default one in its own temporary folder) and waits
    // (bounded) until it answers; see Failure().
    explicit TPulseServer(QString socket = {});
    ~TPulseServer();
    TPulseServer(const TPulseServer&) = delete;
    TPulseServer& operator=(const TPulseServer&) = delete;

    // Empty when the server runs; otherwise why it could not be started.
    const QString& Failure() const { return failure_; }
    // For PULSE_SERVER: "unix:<socket>".
    QString Address() const;
    // The source that hears everything played on the null sink.
    static QString Monitor() { return QStringLiteral("korvinta_null.monitor"); }

private:
    QProcessEnvironment Environment() const;
    bool Answers() const;

    QTemporaryDir dir_;
    QString socket_;
    QProcess server_;
    QString failure_;
};

// A server for the sound of this whole process: started, and named in PULSE_SERVER (when it
// runs), which Qt's audio reads once, before its first sound. See Failure().
std::unique_ptr<TPulseServer> StartPulseServerForThisProcess();

// Records a source as mono 16-bit samples at SampleRate while the event loop runs.
class TPulseRecorder {
public:
    static constexpr int SampleRate = 44100;

    TPulseRecorder(const QString& address, const QString& source);
    ~TPulseRecorder();
    TPulseRecorder(const TPulseRecorder&) = delete;
    TPulseRecorder& operator=(const TPulseRecorder&) = delete;

    // Empty when recording; otherwise why not.
    const QString& Failure() const { return failure_; }
    // Samples recorded so far.
    std::size_t Count() const { return static_cast<std::size_t>(data_.size() / 2); }
    std::vector<std::int16_t> Samples(std::size_t from, std::size_t to) const;

private:
    QProcess parec_;
    QByteArray data_;
    QString failure_;
};

} // namespace korvinta::test
