#pragma once

#include "platform/Delegate.h"

#include <cstddef>
#include <vector>

namespace korvinta {

// Handlers a tag calls on one kind of event, each (object, method) pair at most once, in the
// order they were added.
class TTagNotificationList {
public:
    // Appends the handler unless the same object and code are already there.
    void Add(const TNotifyEvent& handler) {
        if (handler.Assigned() && !Contains(handler)) {
            handlers_.push_back(handler);
        }
    }

    bool Contains(const TNotifyEvent& handler) const {
        for (const TNotifyEvent& h : handlers_) {
            if (h == handler) {
                return true;
            }
        }
        return false;
    }

    // Removes every handler bound to `object`.
    void RemoveObject(const void* object) {
        std::erase_if(handlers_, [object](const TNotifyEvent& h) {
            return h.Target() == object || (h.Object() != nullptr && h.Object() == object);
        });
    }

    // Calls every handler in order. A handler may add or remove handlers meanwhile: those there
    // when the call began are called unless they have been removed by then.
    void Call(TObject* sender) const {
        if (handlers_.empty()) {
            return;
        }
        const std::vector<TNotifyEvent> snapshot = handlers_;
        for (const TNotifyEvent& handler : snapshot) {
            if (Contains(handler)) {
                handler(sender);
            }
        }
    }

    void Clear() { handlers_.clear(); }
    bool Empty() const { return handlers_.empty(); }
    std::size_t Count() const { return handlers_.size(); }

private:
    std::vector<TNotifyEvent> handlers_;
};

} // namespace korvinta
