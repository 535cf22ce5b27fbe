#include "gui/AlarmSoundThread.h"

#include "gui/AlarmPlayerHost.h"

#include <QThread>

#include <utility>
#include <vector>

namespace korvinta {
namespace {

// Kept reachable, the threads left behind are no leak.
std::vector<QThread*>& LeftBehind() {
    static auto* const threads = new std::vector<QThread*>;
    return *threads;
}

} // namespace

AlarmSoundThread::AlarmSoundThread(std::filesystem::path programDir, QObject* parent)
    : QObject(parent), thread_(new QThread), player_(new AlarmPlayerHost(std::move(programDir))),
      server_(qEnvironmentVariable("PULSE_SERVER").toStdString()) {
    thread_->setObjectName(QStringLiteral("korvinta-sound"));
    player_->moveToThread(thread_);
    // The player, and with it the sound, ends on its own thread once its event loop has.
    connect(thread_, &QThread::finished, player_, &QObject::deleteLater);
    connect(player_, &AlarmPlayerHost::Answered, this, &AlarmSoundThread::Answered);
    thread_->start();
    connect(&lookTimer_, &QTimer::timeout, this, &AlarmSoundThread::Look);
    // The first question loads the player and connects to the sound system, so a missing one is
    // seen before any alarm. It waits until the window is up: loading the player's twenty-odd
    // libraries holds the program's loader lock, which the window's own start needs.
    QTimer::singleShot(FirstLookDelay, this, &AlarmSoundThread::Look);
}

AlarmSoundThread::~AlarmSoundThread() {
    lookTimer_.stop();
    thread_->quit();
    if (thread_->wait(QDeadlineTimer(ShutdownWait.count()))) {
        delete thread_;
        return;
    }
    // Held by the sound system: the thread and its player are left to the end of the process
    // (freeing a running QThread aborts).
    LeftBehind().push_back(thread_);
}

bool AlarmSoundThread::AnyLeftBehind() {
    return !LeftBehind().empty();
}

void AlarmSoundThread::PlayLooping(const std::string& file) {
    QMetaObject::invokeMethod(
        player_, [player = player_, file] { player->PlayLooping(file); }, Qt::QueuedConnection);
    sounding_ = true;
    PlanLooks();
}

void AlarmSoundThread::Stop() {
    QMetaObject::invokeMethod(
        player_, [player = player_] { player->Stop(); }, Qt::QueuedConnection);
    sounding_ = false;
    PlanLooks();
}

QString AlarmSoundThread::Fault() const {
    if (watch_.State() == ssNoOutput && !playerFault_.isEmpty()) {
        return playerFault_;
    }
    return QString::fromStdString(SoundSystemFaultText(watch_.State(), server_));
}

void AlarmSoundThread::Look() {
    if (watch_.Tick(TSoundSystemWatch::TClock::now())) {
        QMetaObject::invokeMethod(
            player_, [player = player_] { player->Ask(); }, Qt::QueuedConnection);
    }
    TellChange();
    PlanLooks();
}

void AlarmSoundThread::Answered(bool hasOutput, const QString& playerFault) {
    playerFault_ = playerFault;
    watch_.Answered(hasOutput);
    TellChange();
    PlanLooks();
}

void AlarmSoundThread::PlanLooks() {
    const bool timingAnswer = watch_.Waiting() && watch_.State() == ssAnswers;
    std::chrono::milliseconds interval = LookInterval;
    if (!sounding_ && !timingAnswer) {
        if (watch_.State() == ssAnswers) {
            lookTimer_.stop();
            return;
        }
        interval = LostLookInterval;
    }
    if (!lookTimer_.isActive() || lookTimer_.intervalAsDuration() != interval) {
        lookTimer_.start(interval);
    }
}

void AlarmSoundThread::TellChange() {
    const TSoundSystemChange change = watch_.TakeChange();
    if (change != sscNone) {
        emit SoundSystemChanged(change);
    }
}

} // namespace korvinta
