#include "gui/AlarmPlayer.h"

#include "gui/AlarmFile.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <array>
#include <fstream>
#include <string_view>
#include <utility>

namespace korvinta {
namespace {

// Whether the file starts as a wave file does. The sound effect reports other files only some
// time after it was asked to play them, and not at all on some machines; these are known at once.
bool LooksLikeWave(const std::filesystem::path& file) {
    std::array<char, 12> head{};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(head.data(), head.size())) {
        return false;
    }
    const std::string_view text(head.data(), head.size());
    return text.substr(0, 4) == "RIFF" && text.substr(8, 4) == "WAVE";
}

} // namespace

AlarmPlayer::AlarmPlayer(std::filesystem::path programDir, QObject* parent)
    : QObject(parent), programDir_(std::move(programDir)) {}

AlarmPlayer::~AlarmPlayer() = default;

QUrl AlarmPlayer::BuiltInSound() {
    return QUrl(QStringLiteral("qrc:/korvinta/alarm.wav"));
}

void AlarmPlayer::PlayLooping(const std::string& file) {
    const auto resolved = ResolveAlarmFile(file, programDir_);
    const QUrl source = resolved.empty() || !LooksLikeWave(resolved)
                            ? BuiltInSound()
                            : QUrl::fromLocalFile(QString::fromStdString(resolved.string()));
    wanted_ = true;
    QSoundEffect& effect = Effect();
    if (effect.source() != source) {
        effect.setSource(source);
    }
    // Stopping first makes every start begin at the beginning of the sound.
    effect.stop();
    effect.play();
}

void AlarmPlayer::Stop() {
    wanted_ = false;
    if (effect_) {
        effect_->stop();
    }
}

bool AlarmPlayer::FollowOutput() {
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    // A sound made while there was no output stays silent even once there is one.
    if (!output.isNull() && (!effect_ || effect_->audioDevice().id() != output.id())) {
        MakeEffect(output, Source());
        if (wanted_) {
            effect_->play();
        }
    }
    return !output.isNull();
}

QSoundEffect& AlarmPlayer::Effect() {
    if (!effect_) {
        MakeEffect(QMediaDevices::defaultAudioOutput(), QUrl());
    }
    return *effect_;
}

void AlarmPlayer::MakeEffect(const QAudioDevice& output, const QUrl& source) {
    effect_ = std::make_unique<QSoundEffect>(output);
    effect_->setLoopCount(QSoundEffect::Infinite);
    if (!source.isEmpty()) {
        effect_->setSource(source);
    }
    // Queued: the effect is not given a new source from inside its own signal.
    connect(effect_.get(), &QSoundEffect::statusChanged, this, &AlarmPlayer::FallBackOnError,
            Qt::QueuedConnection);
}

// An unreadable file is not reported; the alarm must still be heard.
void AlarmPlayer::FallBackOnError() {
    if (!effect_ || effect_->status() != QSoundEffect::Error ||
        effect_->source() == BuiltInSound()) {
        return;
    }
    effect_->setSource(BuiltInSound());
    if (wanted_) {
        effect_->play();
    }
}

} // namespace korvinta
