#include "gui/AlarmPlayer.h"

#include "gui/AlarmFile.h"

#include <utility>

namespace korvinta {

AlarmPlayer::AlarmPlayer(std::filesystem::path programDir, QObject* parent)
    : QObject(parent), programDir_(std::move(programDir)) {
    effect_.setLoopCount(QSoundEffect::Infinite);
    // Queued: the effect is not given a new source from inside its own signal.
    connect(&effect_, &QSoundEffect::statusChanged, this, &AlarmPlayer::FallBackOnError,
            Qt::QueuedConnection);
}

QUrl AlarmPlayer::BuiltInSound() {
    return QUrl(QStringLiteral("qrc:/korvinta/alarm.wav"));
}

void AlarmPlayer::PlayLooping(const std::string& file) {
    const auto resolved = ResolveAlarmFile(file, programDir_);
    const QUrl source = resolved.empty()
                            ? BuiltInSound()
                            : QUrl::fromLocalFile(QString::fromStdString(resolved.string()));
    wanted_ = true;
    if (effect_.source() != source) {
        effect_.setSource(source);
    }
    // Stopping first makes every start begin at the beginning of the sound.
    effect_.stop();
    effect_.play();
}

void AlarmPlayer::Stop() {
    wanted_ = false;
    effect_.stop();
}

// An unreadable file is not reported; the alarm must still be heard.
void AlarmPlayer::FallBackOnError() {
    if (effect_.status() != QSoundEffect::Error || effect_.source() == BuiltInSound()) {
        return;
    }
    effect_.setSource(BuiltInSound());
    if (wanted_) {
        effect_.play();
    }
}

} // namespace korvinta
