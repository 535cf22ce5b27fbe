#pragma once

#include "platform/Object.h"

#include <type_traits>
#include <utility>

namespace korvinta {

template <class Signature> class TMethod;

// An event or callback: an object and one of its methods. Two delegates are equal when they name
// the same object and the same method, which is what subscription lists look for. An unassigned
// delegate is never called: callers test Assigned() first, or use CallIfAssigned.
template <class R, class... Args> class TMethod<R(Args...)> {
public:
    TMethod() = default;

    template <auto Method, class C> static TMethod Bind(C* object) {
        TMethod result;
        result.self_ = const_cast<void*>(static_cast<const void*>(object));
        if constexpr (std::is_base_of_v<TObject, C>) {
            result.object_ = const_cast<TObject*>(static_cast<const TObject*>(object));
        }
        result.thunk_ = &Thunk<Method, C>;
        return result;
    }

    bool Assigned() const { return thunk_ != nullptr; }
    explicit operator bool() const { return Assigned(); }

    R operator()(Args... args) const { return thunk_(self_, std::forward<Args>(args)...); }

    // Calls the method when one is assigned; returns whether it did.
    template <class... CallArgs> bool CallIfAssigned(CallArgs&&... args) const {
        if (!Assigned()) {
            return false;
        }
        thunk_(self_, std::forward<CallArgs>(args)...);
        return true;
    }

    // The bound object when it is a TObject, else nullptr.
    TObject* Object() const { return object_; }
    // The bound object's address, whatever its class.
    const void* Target() const { return self_; }

    bool operator==(const TMethod& other) const {
        return self_ == other.self_ && thunk_ == other.thunk_;
    }

    // True when both name the same method (the code), whatever the object.
    bool SameCode(const TMethod& other) const { return thunk_ == other.thunk_; }

private:
    using Thunk_t = R (*)(void*, Args...);

    template <auto Method, class C> static R Thunk(void* self, Args... args) {
        return (static_cast<C*>(self)->*Method)(std::forward<Args>(args)...);
    }

    void* self_ = nullptr;
    TObject* object_ = nullptr;
    Thunk_t thunk_ = nullptr;
};

class TComponent;
using TNotifyEvent = TMethod<void(TObject* sender)>;

} // namespace korvinta
