#pragma once

#include <mutex>
#include <vector>

namespace korvinta {

class TTag;

using TManagedTags = std::vector<TTag*>;

// Keeps the tags loaded from a stream and makes their TagGUID unique among them. Tags created at
// run time are never added.
class TTagMananger {
public:
    TTagMananger() = default;
    TTagMananger(const TTagMananger&) = delete;
    TTagMananger& operator=(const TTagMananger&) = delete;
    // Raises "The tag manager cannot be destroyed while it's in use!" while tags are managed.
    ~TTagMananger() noexcept(false);

    // Adds the tag once. A managed tag with the same TagGUID makes it take a new one; a tag that
    // cannot renew its identity raises "Cannot rebuild the tag identification (TagID).".
    void RegisterTag(TTag* tag);
    // Removes the tag if it is managed (the last entry takes its place).
    void UnregisterTag(TTag* tag);

    TManagedTags ManagedTags() const;
    bool IsManaged(const TTag* tag) const;

private:
    mutable std::mutex mutex_;
    TManagedTags tags_;
};

// The process-wide manager. It is never destroyed, so tags released during the program's
// static destruction can still leave it.
TTagMananger& TagManager();

} // namespace korvinta
