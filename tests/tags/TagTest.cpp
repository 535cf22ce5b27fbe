/*
 * Tests the base tag. A new tag has zero counters, 1000 for both times, and its own GUID in braced
 * uppercase hex; the GUID can be set only while loading. Each of the four result counters adds its
 * count, tells subscribers and then the one assigned event, and throws std::overflow_error rather
 * than wrapping. A change runs OnValueChangeFirst, then subscribers in subscription order, then
 * OnValueChangeLast. Subscriptions skip a repeated object and code pair and an empty event.
 * UnsubscribeObject empties an object from every list, even mid-notification. Destruction tells
 * removal subscribers in subscription order. TProbeTag exposes the protected operations used.
 */
#include "tags/Tag.h"

#include "EventLog.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <stdexcept>

namespace korvinta {
namespace {

// Opens the counting and notification operations the tag family uses internally.
class TProbeTag : public TTag {
public:
    using TTag::CountReadFault;
    using TTag::CountReadOK;
    using TTag::CountWriteFault;
    using TTag::CountWriteOK;
    using TTag::NotifyWriteFault;
    using TTag::RaiseChange;
    using TTag::RaiseUpdate;
    using TTag::TTag;
};

TEST(Tag, StartsEmpty) {
    TProbeTag tag(nullptr);
    EXPECT_EQ(tag.CommReadErrors(), 0u);
    EXPECT_EQ(tag.CommReadsOK(), 0u);
    EXPECT_EQ(tag.CommWriteErrors(), 0u);
    EXPECT_EQ(tag.CommWritesOk(), 0u);
    EXPECT_EQ(tag.RefreshTime(), 1000u);
    EXPECT_EQ(tag.UpdateTime(), 1000u);
    // The pattern is a braced 8-4-4-4-12 group of uppercase hex digits; the streamed value is
    // shown if it fails.
    EXPECT_TRUE(std::regex_match(tag.TagGUID(),
                                 std::regex(R"(\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})")))
        << tag.TagGUID();
    TProbeTag other(nullptr);
    EXPECT_NE(tag.TagGUID(), other.TagGUID());
}

// Outside loading the setter is ignored. Between BeginLoading and Loaded the value is taken and
// kept.
TEST(Tag, TagGUIDIsTakenOnlyWhileReadingAStream) {
    TProbeTag tag(nullptr);
    const std::string original = tag.TagGUID();
    tag.SetTagGUID("{00000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(tag.TagGUID(), original);
    tag.BeginLoading();
    tag.SetTagGUID("{00000000-0000-0000-0000-000000000001}");
    tag.Loaded();
    EXPECT_EQ(tag.TagGUID(), "{00000000-0000-0000-0000-000000000001}");
}

// Pairs a counting operation with its getter and with the log entry its notification writes, so
// each test runs once per counter.
struct CounterCase {
    const char* name;
    // A pointer to a TProbeTag member, because the Count operations are protected in TTag and
    // reachable only through the using declarations.
    void (TProbeTag::*count)(std::uint32_t);
    std::uint32_t (TTag::*counter)() const;
    const char* notification;
};

const CounterCase counterCases[] = {
    {"read ok", &TProbeTag::CountReadOK, &TTag::CommReadsOK, "ReadOK"},
    {"read fault", &TProbeTag::CountReadFault, &TTag::CommReadErrors, "ReadFault"},
    {"write ok", &TProbeTag::CountWriteOK, &TTag::CommWritesOk, "WriteOK"},
    {"write fault", &TProbeTag::CountWriteFault, &TTag::CommWriteErrors, "WriteFault"},
};

// Fills all six subscription lists. SetEvents below assigns the single events, so one log can tell
// the two kinds apart.
void Subscribe(TProbeTag& tag, TEventLog& log) {
    tag.SubscribeReadOK(TNotifyEvent::Bind<&TEventLog::ReadOK>(&log));
    tag.SubscribeReadFault(TNotifyEvent::Bind<&TEventLog::ReadFault>(&log));
    tag.SubscribeWriteOK(TNotifyEvent::Bind<&TEventLog::WriteOK>(&log));
    tag.SubscribeWriteFault(TNotifyEvent::Bind<&TEventLog::WriteFault>(&log));
    tag.SubscribeChange(TNotifyEvent::Bind<&TEventLog::Change>(&log));
    tag.SubscribeRemoval(TNotifyEvent::Bind<&TEventLog::Removal>(&log));
}

void SetEvents(TProbeTag& tag, TEventLog& log) {
    tag.SetOnCommReadOK(TNotifyEvent::Bind<&TEventLog::ReadOK>(&log));
    tag.SetOnCommReadError(TNotifyEvent::Bind<&TEventLog::ReadFault>(&log));
    tag.SetOnCommWriteOK(TNotifyEvent::Bind<&TEventLog::WriteOK>(&log));
    tag.SetOnCommWriteError(TNotifyEvent::Bind<&TEventLog::WriteFault>(&log));
    tag.SetOnValueChangeFirst(TNotifyEvent::Bind<&TEventLog::ChangeFirst>(&log));
    tag.SetOnValueChangeLast(TNotifyEvent::Bind<&TEventLog::ChangeLast>(&log));
    tag.SetOnUpdate(TNotifyEvent::Bind<&TEventLog::Update>(&log));
}

TEST(Tag, CountersAddAndNotifySubscribersThenTheEvent) {
    for (const CounterCase& c : counterCases) {
        TEventLog subscriber("sub"), event("event"); // outlive the tag, which tells them it goes
        TProbeTag tag(nullptr);
        Subscribe(tag, subscriber);
        SetEvents(tag, event);
        (tag.*c.count)(3);
        EXPECT_EQ((tag.*c.counter)(), 3u) << c.name;
        (tag.*c.count)(0); // adds nothing and tells nobody
        EXPECT_EQ((tag.*c.counter)(), 3u) << c.name;
        EXPECT_EQ(subscriber.entries,
                  std::vector<std::string>{std::string("sub.") + c.notification})
            << c.name;
        EXPECT_EQ(event.entries, std::vector<std::string>{std::string("event.") + c.notification})
            << c.name;
        // The event receives the tag itself as sender.
        EXPECT_EQ(event.lastSender, &tag);
    }
}

// Adding 1 to the maximum must throw and leave the counter at the maximum rather than wrapping to
// 0.
TEST(Tag, CounterOverflowIsAnError) {
    for (const CounterCase& c : counterCases) {
        TProbeTag tag(nullptr);
        (tag.*c.count)(std::numeric_limits<std::uint32_t>::max());
        EXPECT_THROW((tag.*c.count)(1), std::overflow_error) << c.name;
        EXPECT_EQ((tag.*c.counter)(), std::numeric_limits<std::uint32_t>::max()) << c.name;
    }
}

// One log shared by several subscriptions shows the order across them.
class TOrderLog : public TObject {
public:
    void A(TObject*) { entries.push_back("A"); }
    void B(TObject*) { entries.push_back("B"); }
    void First(TObject*) { entries.push_back("First"); }
    void Last(TObject*) { entries.push_back("Last"); }
    void Event(TObject*) { entries.push_back("Event"); }
    std::vector<std::string> entries;
};

// The events are assigned Last first and First last, and the subscribers B before A. The result
// shows a fixed slot order, with subscribers in subscription order.
TEST(Tag, ValueChangeRunsFirstThenSubscribersThenLast) {
    TProbeTag tag(nullptr);
    TOrderLog log;
    tag.SetOnValueChangeLast(TNotifyEvent::Bind<&TOrderLog::Last>(&log));
    tag.SubscribeChange(TNotifyEvent::Bind<&TOrderLog::B>(&log));
    tag.SubscribeChange(TNotifyEvent::Bind<&TOrderLog::A>(&log));
    tag.SetOnValueChangeFirst(TNotifyEvent::Bind<&TOrderLog::First>(&log));
    tag.RaiseChange();
    EXPECT_EQ(log.entries, (std::vector<std::string>{"First", "B", "A", "Last"}));
}

// For result notifications the subscribers run first, in subscription order, then the event.
// NotifyWriteFault sends the same notifications without touching the counter.
TEST(Tag, ResultNotificationsRunSubscribersBeforeTheEvent) {
    TProbeTag tag(nullptr);
    TOrderLog log;
    tag.SetOnCommWriteError(TNotifyEvent::Bind<&TOrderLog::Event>(&log));
    tag.SubscribeWriteFault(TNotifyEvent::Bind<&TOrderLog::A>(&log));
    tag.SubscribeWriteFault(TNotifyEvent::Bind<&TOrderLog::B>(&log));
    tag.CountWriteFault(1);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"A", "B", "Event"}));
    log.entries.clear();
    tag.NotifyWriteFault(); // without counting
    EXPECT_EQ(log.entries, (std::vector<std::string>{"A", "B", "Event"}));
    EXPECT_EQ(tag.CommWriteErrors(), 1u);
}

// SetOnValueChange stores into the same slot that OnValueChangeLast reads.
TEST(Tag, OnValueChangeIsOnValueChangeLast) {
    TProbeTag tag(nullptr);
    TEventLog log;
    tag.SetOnValueChange(TNotifyEvent::Bind<&TEventLog::Change>(&log));
    EXPECT_EQ(tag.OnValueChangeLast(), TNotifyEvent::Bind<&TEventLog::Change>(&log));
    tag.RaiseChange();
    EXPECT_EQ(log.Count("Change"), 1);
}

TEST(Tag, RaiseUpdateCallsOnUpdateWhenSet) {
    TProbeTag tag(nullptr);
    tag.RaiseUpdate(); // unassigned: nothing happens
    TEventLog log;
    tag.SetOnUpdate(TNotifyEvent::Bind<&TEventLog::Update>(&log));
    tag.RaiseUpdate();
    EXPECT_EQ(log.entries, std::vector<std::string>{"log.Update"});
}

// Duplicates are judged on the object and code pair: the same object with another code, or the
// same code on another object, is kept.
TEST(Tag, SubscriptionKeepsEachObjectAndCodeOnce) {
    TProbeTag tag(nullptr);
    TEventLog a("a"), b("b");
    tag.SubscribeChange(TNotifyEvent::Bind<&TEventLog::Change>(&a));
    tag.SubscribeChange(TNotifyEvent::Bind<&TEventLog::Change>(&a));      // same pair
    tag.SubscribeChange(TNotifyEvent::Bind<&TEventLog::ChangeFirst>(&a)); // same object
    tag.SubscribeChange(TNotifyEvent::Bind<&TEventLog::Change>(&b));      // same code
    tag.SubscribeChange(TNotifyEvent{});                                  // nothing
    tag.RaiseChange();
    EXPECT_EQ(a.entries, (std::vector<std::string>{"a.Change", "a.ChangeFirst"}));
    EXPECT_EQ(b.entries, std::vector<std::string>{"b.Change"});
}

// Gone is removed from all six lists, including Removal. Kept's last entry comes from the tag's
// destruction at the end of the block.
TEST(Tag, UnsubscribeObjectEmptiesItFromAllLists) {
    TEventLog gone("gone"), kept("kept");
    {
        auto tag = std::make_unique<TProbeTag>(nullptr);
        Subscribe(*tag, gone);
        Subscribe(*tag, kept);
        tag->UnsubscribeObject(&gone);
        tag->CountReadOK(1);
        tag->CountReadFault(1);
        tag->CountWriteOK(1);
        tag->CountWriteFault(1);
        tag->RaiseChange();
    }
    EXPECT_TRUE(gone.entries.empty());
    EXPECT_EQ(kept.entries,
              (std::vector<std::string>{"kept.ReadOK", "kept.ReadFault", "kept.WriteOK",
                                        "kept.WriteFault", "kept.Change", "kept.Removal"}));
}

// A subscriber that leaves while it is being told.
class TLeavingSubscriber : public TObject {
public:
    explicit TLeavingSubscriber(TTag& tag) : tag_(tag) {}
    // Unsubscribes itself from inside its own handler. The second RaiseChange skips it, while the
    // next subscriber still runs both times.
    void Change(TObject*) {
        ++calls;
        tag_.UnsubscribeObject(this);
    }
    int calls = 0;

private:
    TTag& tag_;
};

TEST(Tag, ASubscriberMayLeaveWhileBeingTold) {
    TProbeTag tag(nullptr);
    TLeavingSubscriber leaving(tag);
    TEventLog after("after");
    tag.SubscribeChange(TNotifyEvent::Bind<&TLeavingSubscriber::Change>(&leaving));
    tag.SubscribeChange(TNotifyEvent::Bind<&TEventLog::Change>(&after));
    tag.RaiseChange();
    tag.RaiseChange();
    EXPECT_EQ(leaving.calls, 1);
    EXPECT_EQ(after.Count("Change"), 2); // not skipped when the one before it left
}

// Destruction notifies only the removal list, in subscription order; the change subscriber hears
// nothing.
TEST(Tag, DestructionTellsTheRemovalSubscribersInOrder) {
    TOrderLog log;
    {
        auto tag = Create<TProbeTag>(nullptr);
        tag->SubscribeRemoval(TNotifyEvent::Bind<&TOrderLog::B>(&log));
        tag->SubscribeRemoval(TNotifyEvent::Bind<&TOrderLog::A>(&log));
        tag->SubscribeChange(TNotifyEvent::Bind<&TOrderLog::Event>(&log));
    }
    EXPECT_EQ(log.entries, (std::vector<std::string>{"B", "A"}));
}

// A tag destroyed at scope end, without Create, still notifies removal with its own address as
// sender.
TEST(Tag, DestructionWithoutTFreeStillTellsTheRemovalSubscribers) {
    TEventLog log;
    const TObject* address = nullptr;
    {
        TProbeTag tag(nullptr);
        address = &tag;
        tag.SubscribeRemoval(TNotifyEvent::Bind<&TEventLog::Removal>(&log));
    }
    EXPECT_EQ(log.entries, std::vector<std::string>{"log.Removal"});
    EXPECT_EQ(log.lastSender, address);
}

} // namespace
} // namespace korvinta
