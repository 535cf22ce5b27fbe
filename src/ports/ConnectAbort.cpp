/*
 * Keeps stop callbacks keyed by increasing ids: Abort runs and drops them all once, Watch runs a
 * stop at once after an abort, and a registration's end removes its own entry.
 */
#include "ports/ConnectAbort.h"

#include <utility>

namespace korvinta {

TConnectAbort::TRegistration::~TRegistration() {
    if (owner_ != nullptr) {
        owner_->Forget(id_);
    }
}

// The moved-from registration loses its owner, so only the new one forgets the id when it ends.
TConnectAbort::TRegistration::TRegistration(TRegistration&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), id_(other.id_) {}

TConnectAbort::TRegistration TConnectAbort::Watch(std::function<void()> stop) {
    std::lock_guard lock(lock_);
    if (aborted_) {
        stop();
        return {};
    }
    const std::uint64_t id = nextId_++;
    stops_.emplace(id, std::move(stop));
    return {this, id};
}

void TConnectAbort::Abort() {
    std::lock_guard lock(lock_);
    if (aborted_) {
        return;
    }
    aborted_ = true;
    for (auto& [id, stop] : stops_) {
        stop();
    }
    stops_.clear();
}

bool TConnectAbort::Aborted() const {
    std::lock_guard lock(lock_);
    return aborted_;
}

void TConnectAbort::Forget(std::uint64_t id) {
    std::lock_guard lock(lock_);
    stops_.erase(id);
}

} // namespace korvinta
