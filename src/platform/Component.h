#pragma once

#include "platform/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvinta {

enum TComponentStateItem : std::uint8_t { csLoading, csReading, csDestroying, csDesigning };

// A small set of component states.
class TComponentState {
public:
    bool Has(TComponentStateItem item) const { return (bits_ & Bit(item)) != 0; }
    void Include(TComponentStateItem item) { bits_ = static_cast<std::uint8_t>(bits_ | Bit(item)); }
    void Exclude(TComponentStateItem item) {
        bits_ = static_cast<std::uint8_t>(bits_ & ~Bit(item));
    }
    bool Empty() const { return bits_ == 0; }

private:
    static std::uint8_t Bit(TComponentStateItem item) {
        return static_cast<std::uint8_t>(1u << item);
    }
    std::uint8_t bits_ = 0;
};

enum TOperation : std::uint8_t { opInsert, opRemove };

// The component model's base: an owner that releases what it owns, a name, the component states,
// and free notification (a component told when another one goes away, so it can drop its pointer).
// Components belong to the thread that creates them (the main thread in the programs).
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    void BeforeDestruction() override;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    const TComponentState& ComponentState() const { return state_; }
    bool InState(TComponentStateItem item) const { return state_.Has(item); }

    // Marks this component and everything it owns as being destroyed.
    void Destroying();

    // Loading from a stored form: between BeginLoading and Loaded the component is csLoading and
    // csReading.
    void BeginLoading();
    virtual void Loaded();
    void SetDesigning(bool value);

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;

    // Asks to be told (Notification with opRemove) when `other` is destroyed; mutual.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);

protected:
    // Told when an owned component or one in the free-notification list comes or goes.
    virtual void Notification(TComponent* component, TOperation operation);

private:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    void DropFreeNotification(TComponent* other);

    TComponent* owner_;
    std::string name_;
    TComponentState state_;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
};

} // namespace korvinta
