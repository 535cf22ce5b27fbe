#pragma once

// The alarm sound on the desktop's audio device.

#include "gui/AlarmPlayerModule.h"

#include <QObject>
#include <QSoundEffect>
#include <QUrl>

#include <filesystem>
#include <memory>

namespace korvinta {

// Lives on one thread, the one that calls it; the first sound made connects to the desktop's
// sound system, which may hold that thread (see AlarmSoundThread).
class AlarmPlayer final : public QObject, public IAlarmPlayer {
public:
    // programDir: the folder the installed copy of the sound is found from.
    explicit AlarmPlayer(std::filesystem::path programDir, QObject* parent = nullptr);
    ~AlarmPlayer() override;

    // Plays the file, the installed copy when it is missing, or the built-in sound when neither
    // can be played, endlessly and from its beginning.
    void PlayLooping(const std::string& file) override;
    void Stop() override;

    // When the default output is another than the one the sound was made for (the sound system
    // came back, the operator chose another device), the sound is made anew there.
    bool FollowOutput() override;

    // What plays or played last: a local file or BuiltInSound().
    QUrl Source() const { return effect_ ? effect_->source() : QUrl(); }
    static QUrl BuiltInSound();

private:
    // The effect, made on first use on the calling thread.
    QSoundEffect& Effect();
    void MakeEffect(const QAudioDevice& output, const QUrl& source);
    void FallBackOnError();

    std::filesystem::path programDir_;
    std::unique_ptr<QSoundEffect> effect_;
    bool wanted_ = false; // between PlayLooping and Stop
};

} // namespace korvinta
