#pragma once

// The alarm sound on the desktop's audio device.

#include "app/AlarmSound.h"

#include <QObject>
#include <QSoundEffect>
#include <QUrl>

#include <filesystem>

namespace korvinta {

class AlarmPlayer : public QObject, public IAlarmSound {
    Q_OBJECT

public:
    // programDir: the folder the installed copy of the sound is found from.
    explicit AlarmPlayer(std::filesystem::path programDir, QObject* parent = nullptr);

    // Plays the file, the installed copy when it is missing, or the built-in sound when neither
    // can be played, endlessly and from its beginning.
    void PlayLooping(const std::string& file) override;
    void Stop() override;

    // What plays or played last: a local file or BuiltInSound().
    QUrl Source() const { return effect_.source(); }
    static QUrl BuiltInSound();

private:
    void FallBackOnError();

    std::filesystem::path programDir_;
    QSoundEffect effect_;
    bool wanted_ = false; // between PlayLooping and Stop
};

} // namespace korvinta
