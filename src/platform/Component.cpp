/*
 * Builds an ownership tree of components, where each child is recorded in its owner's components_
 * list, and keeps two-way free-notification links between components. The constructor attaches a
 * child through InsertComponent. The destructor first marks the whole subtree csDestroying, then
 * tells every linked component through Notification, then frees the children last first, and
 * finally detaches itself from its owner.
 */
#include "platform/Component.h"

#include <algorithm>
#include <stdexcept>

namespace korvinta {

TComponent::TComponent(TComponent* owner) : owner_(nullptr) {
    if (owner != nullptr) {
        // InsertComponent sets owner_ and tells the owner (opInsert) while this object's
        // constructor is still running.
        owner->InsertComponent(this);
    }
}

TComponent::~TComponent() {
    Destroying();
    // Tell everyone who asked; each drops its pointer to us and its entry in our list.
    while (!freeNotifies_.empty()) {
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        other->DropFreeNotification(this);
        other->Notification(this, opRemove);
    }
    // Release what we own, last first.
    while (!components_.empty()) {
        TComponent* child = components_.back();
        TFree{}(child); // the child removes itself from components_
    }
    if (owner_ != nullptr) {
        owner_->RemoveComponent(this);
    }
}

void TComponent::BeforeDestruction() {
    Destroying();
}

void TComponent::Destroying() {
    // The flag guard makes repeated calls harmless, so BeforeDestruction and the destructor can
    // both call this; it marks every descendant before any of them is freed.
    if (state_.Has(csDestroying)) {
        return;
    }
    state_.Include(csDestroying);
    for (TComponent* child : components_) {
        child->Destroying();
    }
}

void TComponent::BeginLoading() {
    state_.Include(csLoading);
    state_.Include(csReading);
}

void TComponent::Loaded() {
    state_.Exclude(csLoading);
    state_.Exclude(csReading);
}

void TComponent::SetDesigning(bool value) {
    if (value) {
        state_.Include(csDesigning);
    } else {
        state_.Exclude(csDesigning);
    }
}

TComponent* TComponent::Components(int index) const {
    // Indexes outside 0..ComponentCount()-1 throw instead of reading past the vector.
    if (index < 0 || index >= ComponentCount()) {
        throw std::out_of_range("List index out of bounds");
    }
    return components_[static_cast<std::size_t>(index)];
}

void TComponent::FreeNotification(TComponent* other) {
    // Null and self links are ignored; the find checks keep each pair at most once in each list.
    if (other == nullptr || other == this) {
        return;
    }
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end()) {
        freeNotifies_.push_back(other);
    }
    if (std::find(other->freeNotifies_.begin(), other->freeNotifies_.end(), this) ==
        other->freeNotifies_.end()) {
        other->freeNotifies_.push_back(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* other) {
    if (other == nullptr) {
        return;
    }
    // The link is dropped on both sides so neither component later notifies the other.
    DropFreeNotification(other);
    other->DropFreeNotification(this);
}

void TComponent::DropFreeNotification(TComponent* other) {
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), other),
                        freeNotifies_.end());
}

void TComponent::Notification(TComponent* /*component*/, TOperation /*operation*/) {}

void TComponent::InsertComponent(TComponent* component) {
    // Appending keeps creation order, so the destructor frees children in reverse order of
    // creation.
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    components_.erase(std::remove(components_.begin(), components_.end(), component),
                      components_.end());
    // owner_ is cleared before Notification runs, so the handler already sees the component as
    // detached.
    component->owner_ = nullptr;
    Notification(component, opRemove);
}

} // namespace korvinta
