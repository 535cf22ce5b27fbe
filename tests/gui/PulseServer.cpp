/*
 * Runs a private pulseaudio process for tests and records what it plays. The TPulseServer
 * constructor writes a startup script into its temporary folder and starts pulseaudio with home,
 * runtime, config and state folders pointed there. It then polls with pactl until the server
 * answers or exits, and each failing step stores its reason in failure_ and returns early.
 * TPulseRecorder runs parec against a given server address and appends the raw mono s16le bytes to
 * data_ as the event loop delivers them. StartPulseServerForThisProcess names the server in
 * PULSE_SERVER only when it started.
 */
#include "gui/PulseServer.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvinta::test {
namespace {

// Bounds both process starts and the waits that follow them. The message "within 15 s" repeats
// this value.
constexpr int StartTimeoutMs = 15000;

} // namespace

TPulseServer::TPulseServer(QString socket) : socket_(std::move(socket)) {
    if (socket_.isEmpty()) {
        // The default socket is the file "native" inside the server's own temporary folder.
        socket_ = dir_.filePath(QStringLiteral("native"));
    }
    if (!dir_.isValid()) {
        failure_ = QStringLiteral("no temporary folder");
        return;
    }
    const QString script = dir_.filePath(QStringLiteral("korvinta.pa"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly)) {
        failure_ = QStringLiteral("cannot write ") + script;
        return;
    }
    // The script makes the null sink korvinta_null, whose monitor Monitor() names. It opens the
    // native protocol on socket_ with anonymous authentication, so clients need no cookie, and
    // makes the sink the default.
    file.write("load-module module-null-sink sink_name=korvinta_null\n"
               "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
               socket_.toUtf8() +
               "\n"
               "set-default-sink korvinta_null\n");
    file.close();

    server_.setProcessEnvironment(Environment());
    // Merging stdout and stderr lets the log written to stderr be read back through readAll() when
    // the server ends at start.
    server_.setProcessChannelMode(QProcess::MergedChannels);
    // -n: none of the system's configuration; the server lives until it is stopped here.
    server_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("--log-target=stderr"), QStringLiteral("-F"), script});
    if (!server_.waitForStarted(StartTimeoutMs)) {
        failure_ = QStringLiteral("pulseaudio does not start: ") + server_.errorString();
        return;
    }
    // qWaitFor keeps processing events while it polls. It stops early when the process has exited,
    // and otherwise stops once pactl succeeds or the timeout passes.
    const bool ready = QTest::qWaitFor(
        [&] { return server_.state() != QProcess::Running || Answers(); }, StartTimeoutMs);
    // The state is checked before `ready`, so that an early exit reports the last 2000 characters
    // of the server's output rather than a timeout.
    if (server_.state() != QProcess::Running) {
        failure_ = QStringLiteral("pulseaudio ended at start: ") +
                   QString::fromLocal8Bit(server_.readAll()).right(2000);
    } else if (!ready) {
        failure_ = QStringLiteral("pulseaudio does not answer within 15 s");
    }
}

TPulseServer::~TPulseServer() {
    if (server_.state() == QProcess::NotRunning) {
        return;
    }
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished(5000);
    }
}

QString TPulseServer::Address() const {
    return QStringLiteral("unix:") + socket_;
}

// The server keeps its runtime files and cookie in the temporary folder.
QProcessEnvironment TPulseServer::Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
        environment.insert(QString::fromLatin1(name), dir_.path());
    }
    // An inherited PULSE_SERVER, such as one set by StartPulseServerForThisProcess, is removed
    // here. Answers() sets its own value afterwards.
    environment.remove(QStringLiteral("PULSE_SERVER"));
    return environment;
}

bool TPulseServer::Answers() const {
    // A missing socket file means the server is not listening yet, which spares starting pactl on
    // that poll.
    if (!QFile::exists(socket_)) {
        return false;
    }
    QProcess pactl;
    QProcessEnvironment environment = Environment();
    environment.insert(QStringLiteral("PULSE_SERVER"), Address());
    pactl.setProcessEnvironment(environment);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit &&
           pactl.exitCode() == 0;
}

TPulseRecorder::TPulseRecorder(const QString& address, const QString& source) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), address);
    parec_.setProcessEnvironment(environment);
    // data_ grows only while the event loop turns, because this handler is a queued signal
    // reaction.
    QObject::connect(&parec_, &QProcess::readyReadStandardOutput,
                     [this] { data_.append(parec_.readAllStandardOutput()); });
    parec_.start(QStringLiteral("parec"),
                 {QStringLiteral("--device=") + source, QStringLiteral("--raw"),
                  QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                  QStringLiteral("--rate=%1").arg(SampleRate),
                  QStringLiteral("--latency-msec=20")});
    if (!parec_.waitForStarted(StartTimeoutMs)) {
        failure_ = QStringLiteral("parec does not start: ") + parec_.errorString();
        return;
    }
    // Recording has begun once the first samples arrive.
    if (!QTest::qWaitFor([&] { return Count() >= SampleRate / 5; }, StartTimeoutMs)) {
        // This wait needs SampleRate / 5 = 8820 samples, which is 0.2 s of sound.
        failure_ = QStringLiteral("parec records nothing: ") +
                   QString::fromLocal8Bit(parec_.readAllStandardError());
    }
}

TPulseRecorder::~TPulseRecorder() {
    // Disconnecting first stops the handler from touching data_ while the process is being stopped
    // during destruction.
    parec_.disconnect();
    parec_.terminate();
    if (!parec_.waitForFinished(5000)) {
        parec_.kill();
        parec_.waitForFinished(5000);
    }
}

std::vector<std::int16_t> TPulseRecorder::Samples(std::size_t from, std::size_t to) const {
    // Both bounds are clamped, and two bytes make one sample. With 80 samples recorded, (10, 1000)
    // copies 70 samples starting at byte 20, and (100, 50) returns none.
    to = std::min(to, Count());
    from = std::min(from, to);
    std::vector<std::int16_t> samples(to - from);
    std::memcpy(samples.data(), data_.constData() + from * 2, samples.size() * 2);
    return samples;
}

std::unique_ptr<TPulseServer> StartPulseServerForThisProcess() {
    auto server = std::make_unique<TPulseServer>();
    // The server is returned even on failure, so the caller can read Failure() and must keep the
    // object alive while it is used.
    if (server->Failure().isEmpty()) {
        qputenv("PULSE_SERVER", server->Address().toUtf8());
    }
    return server;
}

} // namespace korvinta::test
