#pragma once

// The alarm player's place on the sound thread: loads the player module on first use, passes
// "play", "stop" and the question whether the sound system is there on to the player, and answers
// with a signal. A module that cannot be loaded is the answer's fault, and is tried again at the
// next question.
//
// Threads: made on the main thread, then moved to the sound thread; everything else runs there,
// reached by queued calls. Destroyed there with its player.

#include "gui/AlarmPlayerModule.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace korvinta {

class AlarmPlayerHost final : public QObject {
    Q_OBJECT

public:
    explicit AlarmPlayerHost(std::filesystem::path programDir);
    ~AlarmPlayerHost() override;

    void PlayLooping(const std::string& file);
    void Stop();
    void Ask();

signals:
    // hasOutput: the sound system has an output to play on. fault: why the player could not be
    // loaded (then hasOutput is false), empty when it is there.
    void Answered(bool hasOutput, const QString& fault);

private:
    // The player, loaded now when it is not yet (and then playing what is wanted); null when it
    // cannot be (fault_ says why).
    IAlarmPlayer* Player();

    const std::filesystem::path programDir_;
    std::unique_ptr<IAlarmPlayer> player_;
    QString fault_;
    std::optional<std::string> wanted_; // the file to loop, none while stopped
};

} // namespace korvinta
