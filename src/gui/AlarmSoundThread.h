#pragma once

// The alarm sound on a thread of its own, so that the window never waits for the desktop's sound
// system. A sound system can hold whoever calls it: a wedged PulseAudio or PipeWire server takes
// the connection and never answers, and the sound library then waits half a minute per attempt.
// The window only posts "play" and "stop" here. A watch asks the thread whether it is there:
// FirstLookDelay after the start, every LookInterval while the alarm sounds or a question waits for
// its answer, and every LostLookInterval while the sound system is lost; a quiet window with a
// sound system that answers asks nothing (it costs no wake-ups at rest). A question unanswered for
// two seconds, or a sound system without an output, is told through SoundSystemChanged. The asking
// goes on, so a sound system that answers again is noticed, and the player follows its output
// there: a running alarm is heard again.
//
// Threads: made, called and destroyed on the main thread; the player lives on the sound thread
// and is reached only by queued calls, and answers by a queued signal. The destructor waits at
// most ShutdownWait for the thread; a thread the sound system still holds is left behind with its
// player (never freed, as that thread may still touch them), and the process ends without it
// (see AnyLeftBehind).

#include "app/AlarmSound.h"
#include "app/SoundSystemWatch.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <string>

class QThread;

namespace korvinta {

class AlarmPlayerHost;

class AlarmSoundThread final : public QObject, public IAlarmSound {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds LookInterval{500};
    static constexpr std::chrono::milliseconds LostLookInterval{5000};
    static constexpr std::chrono::milliseconds ShutdownWait{1000};
    static constexpr std::chrono::milliseconds FirstLookDelay{300};

    // programDir: the folder the installed copy of the sound is found from.
    explicit AlarmSoundThread(std::filesystem::path programDir, QObject* parent = nullptr);
    ~AlarmSoundThread() override;

    void PlayLooping(const std::string& file) override;
    void Stop() override;

    // Why the alarm cannot be heard now, for the operator; empty while it can.
    QString Fault() const;

    // Whether a sound thread was left behind, held by the sound system. Such a thread holds locks
    // of the sound library that its clean-up at the end of the process waits for.
    static bool AnyLeftBehind();

signals:
    // The sound system was lost (told once for each loss), came back, or is still lost for
    // another reason. Fault() says why.
    void SoundSystemChanged(TSoundSystemChange change);

private:
    void Look();
    void Answered(bool hasOutput, const QString& playerFault);
    void TellChange();
    // Sets the look timer for what is going on now.
    void PlanLooks();

    QThread* thread_ = nullptr;
    AlarmPlayerHost* player_ = nullptr; // lives on thread_
    QString playerFault_;               // why the player is not there, from its last answer
    QTimer lookTimer_;
    TSoundSystemWatch watch_;
    bool sounding_ = false; // between PlayLooping and Stop
    const std::string server_;
};

} // namespace korvinta
