/*
 * Registry of tags guarded by one mutex. RegisterTag adds a tag once and, when a managed tag has
 * the same TagGUID, asks the new tag through ITagGUIDRenewal for another identity. Every public
 * method locks the same mutex, and ManagedTags returns a copy that callers can walk without
 * holding it.
 */
#include "tags/TagMananger.h"

#include "platform/Exception.h"
#include "tags/Tag.h"
#include "tags/TagGUIDRenewal.h"

#include <algorithm>

namespace korvinta {

// Checked under the lock; throwing from a destructor needs the noexcept(false).
TTagMananger::~TTagMananger() noexcept(false) {
    std::lock_guard lock(mutex_);
    if (!tags_.empty()) {
        throw Exception("The tag manager cannot be destroyed while it's in use!");
    }
}

void TTagMananger::RegisterTag(TTag* tag) {
    std::lock_guard lock(mutex_);
    for (TTag* managed : tags_) {
        if (managed == tag) {
            return;
        }
        if (managed->TagGUID() == tag->TagGUID()) {
            auto* renewal = dynamic_cast<ITagGUIDRenewal*>(tag);
            if (renewal == nullptr) {
                throw Exception("Cannot rebuild the tag identification (TagID).");
            }
            renewal->RebuildTagGUID();
        }
    }
    tags_.push_back(tag);
}

void TTagMananger::UnregisterTag(TTag* tag) {
    std::lock_guard lock(mutex_);
    auto it = std::find(tags_.begin(), tags_.end(), tag);
    if (it != tags_.end()) {
        *it = tags_.back();
        tags_.pop_back();
    }
}

TManagedTags TTagMananger::ManagedTags() const {
    std::lock_guard lock(mutex_);
    return tags_;
}

bool TTagMananger::IsManaged(const TTag* tag) const {
    std::lock_guard lock(mutex_);
    return std::find(tags_.begin(), tags_.end(), tag) != tags_.end();
}

TTagMananger& TagManager() {
    // Created once on first call by thread-safe static initialisation; the pointer is never
    // deleted.
    static auto* manager = new TTagMananger;
    return *manager;
}

} // namespace korvinta
