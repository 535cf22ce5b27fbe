/*
 * Tests a tag manager that keeps a set of registered tags with unique identities. Registering the
 * same tag twice keeps a single entry. A loaded tag whose GUID is already taken gets a new one. A
 * tag type that cannot renew its GUID makes registration throw, and that tag stays out.
 * Unregistering an unmanaged tag does nothing, and a manager that still holds tags throws from its
 * destructor. Tags finishing a load join the process-wide TagManager() and leave it when
 * destroyed.
 */
#include "tags/TagMananger.h"

#include "platform/Exception.h"
#include "tags/PLCTagNumber.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvinta {
namespace {

// A well-formed GUID given to several tags to force a collision.
const char* const SameGUID = "{11111111-2222-4333-8444-555555555555}";

// A tag read from a stream with a given identity.
template <class T> TOwned<T> LoadedWith(const std::string& guid) {
    auto tag = Create<T>(nullptr);
    // BeginLoading comes first because SetTagGUID is ignored outside loading.
    tag->BeginLoading();
    tag->SetTagGUID(guid);
    tag->TComponent::Loaded(); // only the states; joining a manager is up to the test
    return tag;
}

TEST(TagMananger, AddsATagOnce) {
    TTagMananger manager;
    auto tag = Create<TPLCTagNumber>(nullptr);
    manager.RegisterTag(tag.get());
    manager.RegisterTag(tag.get());
    EXPECT_EQ(manager.ManagedTags(), TManagedTags{tag.get()});
    manager.UnregisterTag(tag.get());
}

TEST(TagMananger, DuplicateIdentityIsRenewed) {
    TTagMananger manager;
    auto first = LoadedWith<TPLCTagNumber>(SameGUID);
    auto second = LoadedWith<TPLCTagNumber>(SameGUID);
    manager.RegisterTag(first.get());
    // The first registrant keeps the GUID. The later one, being renewable, is given a new
    // identity, and both stay managed.
    manager.RegisterTag(second.get());
    EXPECT_EQ(first->TagGUID(), SameGUID);
    EXPECT_NE(second->TagGUID(), SameGUID);
    EXPECT_EQ(manager.ManagedTags().size(), 2u);
    manager.UnregisterTag(first.get());
    manager.UnregisterTag(second.get());
}

TEST(TagMananger, DuplicateIdentityThatCannotBeRenewedIsAnError) {
    TTagMananger manager;
    auto first = LoadedWith<TPLCTagNumber>(SameGUID);
    // A plain TTag cannot rebuild its GUID, so the collision is an error and the manager keeps
    // only the first tag.
    auto plain = LoadedWith<TTag>(SameGUID);
    manager.RegisterTag(first.get());
    try {
        manager.RegisterTag(plain.get());
        FAIL() << "a duplicate was accepted";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Cannot rebuild the tag identification (TagID).");
    }
    EXPECT_EQ(manager.ManagedTags(), TManagedTags{first.get()});
    manager.UnregisterTag(first.get());
}

TEST(TagMananger, RemovingOneOfThreeLeavesTwo) {
    TTagMananger manager;
    auto a = Create<TPLCTagNumber>(nullptr);
    auto b = Create<TPLCTagNumber>(nullptr);
    auto c = Create<TPLCTagNumber>(nullptr);
    for (TTag* tag :
         {static_cast<TTag*>(a.get()), static_cast<TTag*>(b.get()), static_cast<TTag*>(c.get())}) {
        manager.RegisterTag(tag);
    }
    manager.UnregisterTag(a.get());
    TManagedTags left = manager.ManagedTags();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(manager.IsManaged(b.get()));
    EXPECT_TRUE(manager.IsManaged(c.get()));
    EXPECT_FALSE(manager.IsManaged(a.get()));
    manager.UnregisterTag(a.get()); // not managed: nothing happens
    EXPECT_EQ(manager.ManagedTags().size(), 2u);
    manager.UnregisterTag(b.get());
    manager.UnregisterTag(c.get());
}

TEST(TagMananger, CannotBeDestroyedWhileInUse) {
    auto tag = Create<TPLCTagNumber>(nullptr);
    // Created with new so that its destructor runs inside the try and its exception can be caught.
    auto* manager = new TTagMananger;
    manager->RegisterTag(tag.get());
    try {
        delete manager;
        FAIL() << "destroyed while in use";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "The tag manager cannot be destroyed while it's in use!");
    }
    // Afterwards a second manager can still take and release the same tag.
    TTagMananger empty;
    empty.RegisterTag(tag.get());
    empty.UnregisterTag(tag.get());
}

TEST(TagMananger, LoadedTagsJoinTheProcessManagerUntilDestroyed) {
    auto first = LoadedWith<TPLCTagNumber>(SameGUID);
    auto second = Create<TPLCTagNumber>(nullptr);
    second->BeginLoading();
    second->SetTagGUID(SameGUID);
    // The full Loaded, unlike TComponent::Loaded in LoadedWith, registers the tag with the process
    // manager. The second tag collides and is renewed.
    first->Loaded();
    second->Loaded();
    EXPECT_TRUE(TagManager().IsManaged(first.get()));
    EXPECT_TRUE(TagManager().IsManaged(second.get()));
    EXPECT_NE(first->TagGUID(), second->TagGUID());
    // Destruction unregisters each tag, so the process manager ends up empty.
    first.reset();
    second.reset();
    EXPECT_TRUE(TagManager().ManagedTags().empty());
}

} // namespace
} // namespace korvinta
