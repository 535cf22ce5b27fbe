/*
 * Tests TMethod, a delegate bound at compile time to a member function and an object pointer. An
 * unassigned delegate is never invoked, and a bound one forwards arguments and results. Equality
 * needs both the same object and the same member. Object() is set only for a TObject target, while
 * Target() gives the pointer either way.
 */
#include "platform/Delegate.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

// Derives from TObject so that a delegate bound to it reports it through Object().
struct Target : TObject {
    int calls = 0;
    int last = 0;
    void A(int v) {
        ++calls;
        last = v;
    }
    void B(int v) { last = -v; }
    int Twice(int v) { return 2 * v; }
};

// Not derived from TObject: bound to it, Object() is null, yet calls still reach it through
// Target().
struct Plain {
    int seen = 0;
    void A(int v) { seen = v; }
};

using IntEvent = TMethod<void(int)>;

TEST(Delegate, UnassignedIsNeverCalled) {
    IntEvent none;
    EXPECT_FALSE(none.Assigned());
    EXPECT_FALSE(none.CallIfAssigned(5));
}

TEST(Delegate, CallsTheBoundMethod) {
    Target t;
    auto event = IntEvent::Bind<&Target::A>(&t);
    EXPECT_TRUE(event.CallIfAssigned(7));
    event(8);
    EXPECT_EQ(t.calls, 2);
    EXPECT_EQ(t.last, 8);
    EXPECT_EQ(TMethod<int(int)>::Bind<&Target::Twice>(&t)(21), 42);
}

TEST(Delegate, EqualOnlyForSameObjectAndCode) {
    Target t1, t2;
    const auto a1 = IntEvent::Bind<&Target::A>(&t1);
    EXPECT_EQ(a1, IntEvent::Bind<&Target::A>(&t1));
    EXPECT_FALSE(a1 == IntEvent::Bind<&Target::A>(&t2));
    EXPECT_FALSE(a1 == IntEvent::Bind<&Target::B>(&t1));
    // SameCode compares only the bound member, so A on two different objects still matches.
    EXPECT_TRUE(a1.SameCode(IntEvent::Bind<&Target::A>(&t2)));
    EXPECT_EQ(IntEvent{}, IntEvent{});
}

TEST(Delegate, KnowsItsObject) {
    Target t;
    Plain p;
    EXPECT_EQ(IntEvent::Bind<&Target::A>(&t).Object(), &t);
    const auto plain = IntEvent::Bind<&Plain::A>(&p);
    EXPECT_EQ(plain.Object(), nullptr);
    EXPECT_EQ(plain.Target(), &p);
    plain(3);
    EXPECT_EQ(p.seen, 3);
}

} // namespace
} // namespace korvinta
