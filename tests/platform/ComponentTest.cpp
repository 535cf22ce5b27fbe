/*
 * Tests TComponent ownership: an owner frees the components it owns, the last added first, after
 * its own destructor body has run, and an owned component freed first leaves its owner's list.
 * FreeNotification links two components so that whichever is freed first clears the link, and
 * Probe nulls its pointer when told of the removal. The last test follows state flags through
 * loading, designing and destroying down to an owned child.
 */
#include "platform/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvinta {
namespace {

// Probe's destructor appends its name here, so each test that reads the log clears it first.
std::vector<std::string> destroyed;

class Probe : public TComponent {
public:
    Probe(TComponent* owner, std::string name) : TComponent(owner) { SetName(std::move(name)); }
    ~Probe() override { destroyed.push_back(Name()); }

    TComponent* watched = nullptr;
    bool sawDestroyingWhileDying = false;

protected:
    // Nulls the pointer when the watched component is being freed, so the watcher never holds a
    // freed pointer.
    void Notification(TComponent* component, TOperation operation) override {
        if (operation == opRemove && component == watched) {
            watched = nullptr;
        }
    }
};

TEST(Component, OwnerReleasesWhatItOwnsLastFirst) {
    destroyed.clear();
    auto owner = Create<Probe>(nullptr, "owner");
    // No handle is kept; the owner alone frees these.
    new Probe(owner.get(), "a");
    new Probe(owner.get(), "b");
    ASSERT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(0)->Owner(), owner.get());
    owner.reset();
    // "owner" comes first because Probe's destructor body runs before the base frees the children.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"owner", "b", "a"}));
}

TEST(Component, ChildReleasedFirstLeavesItsOwner) {
    destroyed.clear();
    auto owner = Create<Probe>(nullptr, "owner");
    auto* child = new Probe(owner.get(), "child");
    // Freeing the child directly must remove it from its owner, which then throws out_of_range for
    // index 0.
    TFree{}(child);
    EXPECT_EQ(owner->ComponentCount(), 0);
    EXPECT_THROW(owner->Components(0), std::out_of_range);
}

TEST(Component, FreeNotificationClearsPointerEitherWay) {
    auto watcher = Create<Probe>(nullptr, "watcher");
    auto target = Create<Probe>(nullptr, "target");
    watcher->watched = target.get();
    watcher->FreeNotification(target.get());
    target.reset();
    EXPECT_EQ(watcher->watched, nullptr);

    // The watcher going first must not leave a dangling entry in the target.
    auto target2 = Create<Probe>(nullptr, "target2");
    auto watcher2 = Create<Probe>(nullptr, "watcher2");
    watcher2->watched = target2.get();
    watcher2->FreeNotification(target2.get());
    watcher2.reset();
    target2.reset(); // would touch freed memory if the link survived (ASan checks)
}

TEST(Component, StatesAndDestroyingReachChildren) {
    auto owner = Create<Probe>(nullptr, "owner");
    auto* child = new Probe(owner.get(), "child");
    EXPECT_TRUE(owner->ComponentState().Empty());
    // BeginLoading sets both csLoading and csReading, and Loaded clears csLoading. Destroying on
    // the owner must mark the child too.
    owner->BeginLoading();
    EXPECT_TRUE(owner->InState(csLoading));
    EXPECT_TRUE(owner->InState(csReading));
    owner->Loaded();
    EXPECT_FALSE(owner->InState(csLoading));
    owner->SetDesigning(true);
    EXPECT_TRUE(owner->InState(csDesigning));
    owner->Destroying();
    EXPECT_TRUE(child->InState(csDestroying));
}

} // namespace
} // namespace korvinta
