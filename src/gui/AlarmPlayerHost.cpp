/*
 * Loads the alarm player module lazily through Player(), which every call that needs the player
 * goes through. wanted_ holds the file that should loop, so a player loaded late still starts it,
 * and fault_ carries the load failure into the Answered signal.
 */
#include "gui/AlarmPlayerHost.h"

#include "platform/SharedModule.h"

#include <utility>

namespace korvinta {

AlarmPlayerHost::AlarmPlayerHost(std::filesystem::path programDir)
    : programDir_(std::move(programDir)) {}

AlarmPlayerHost::~AlarmPlayerHost() = default;

IAlarmPlayer* AlarmPlayerHost::Player() {
    if (!player_) {
        try {
            // Reached again on each call while player_ is null, so a failed load is retried at the
            // next Ask or PlayLooping.
            player_.reset(
                ModuleFunction<TMakeAlarmPlayer>(AlarmPlayerModule, AlarmPlayerEntry)(programDir_));
            fault_.clear();
            // An alarm asked for while the module was missing sounds now.
            if (wanted_) {
                player_->PlayLooping(*wanted_);
            }
        } catch (const TModuleError& error) {
            // fault_ keeps this text until a later load succeeds and clears it.
            fault_ =
                QStringLiteral("модуль звука не загружен: ") + QString::fromStdString(error.what());
        }
    }
    return player_.get();
}

void AlarmPlayerHost::PlayLooping(const std::string& file) {
    wanted_ = file;
    if (player_) {
        player_->PlayLooping(file);
    } else {
        Player(); // plays it once loaded
    }
}

void AlarmPlayerHost::Stop() {
    wanted_.reset();
    if (player_) {
        player_->Stop();
    }
}

void AlarmPlayerHost::Ask() {
    IAlarmPlayer* player = Player();
    emit Answered(player != nullptr && player->FollowOutput(), fault_);
}

} // namespace korvinta
