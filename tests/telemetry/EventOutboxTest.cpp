/*
 * Checks TEventOutbox, a per-site queue of messages kept in the journal's store file. AddEvent
 * gives each event a seq, written into its payload, that keeps counting across reopening. AddState
 * keeps only the newest state not yet handed over. After pages through entries by Id, Remove
 * acknowledges them, and a retention bound drops old entries when a new one is added.
 */
#include "telemetry/EventOutbox.h"

#include "app/JournalDatabase.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korvinta {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

class EventOutboxTest : public ::testing::Test {
protected:
    // The store sits one folder below the temporary folder; only the last test creates that folder
    // itself.
    std::filesystem::path Path() const { return folder_.Path() / "site" / "journal.sqlite3"; }
    static ordered_json Event(const std::string& text) { return {{"event", text}}; }
    static std::vector<std::string> Payloads(const std::vector<TOutboxEntry>& entries) {
        std::vector<std::string> payloads;
        for (const TOutboxEntry& entry : entries) {
            payloads.push_back(entry.Payload);
        }
        return payloads;
    }

    TempFolder folder_;
    // A fixed clock in epoch seconds, so retention cases can place entries exactly 5000 or 3000
    // seconds back.
    const std::time_t now_ = 1'700'000'000;
};

TEST_F(EventOutboxTest, EventsAreNumberedInOrderAcrossRestarts) {
    {
        TEventOutbox outbox(Path(), "a");
        EXPECT_EQ(outbox.AddEvent("korvinta/a/event", Event("one"), now_), 1u);
        EXPECT_EQ(outbox.AddEvent("korvinta/a/event", Event("two"), now_), 2u);
        const std::vector<TOutboxEntry> entries = outbox.After(0, 10);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].Topic, "korvinta/a/event");
        EXPECT_FALSE(entries[0].Retained);
        EXPECT_EQ(Payloads(entries), (std::vector<std::string>{R"({"seq":1,"event":"one"})",
                                                               R"({"seq":2,"event":"two"})"}));
        // Sent: the number stays, the outbox empties.
        outbox.Remove(entries[0].Id);
        outbox.Remove(entries[1].Id);
        EXPECT_EQ(outbox.Count(), 0u);
    }
    TEventOutbox reopened(Path(), "a");
    // seq resumes at 3 although both entries were removed, so the counter is kept apart from the
    // queued entries.
    EXPECT_EQ(reopened.AddEvent("korvinta/a/event", Event("three"), now_), 3u);
    EXPECT_EQ(Payloads(reopened.After(0, 10)),
              (std::vector<std::string>{R"({"seq":3,"event":"three"})"}));
}

TEST_F(EventOutboxTest, WhatIsNotAcknowledgedStaysForTheNextRun) {
    {
        TEventOutbox outbox(Path(), "a");
        outbox.AddEvent("t", Event("one"), now_);
        outbox.AddEvent("t", Event("two"), now_);
        outbox.Remove(outbox.After(0, 1).front().Id);
    }
    TEventOutbox reopened(Path(), "a");
    EXPECT_EQ(Payloads(reopened.After(0, 10)),
              (std::vector<std::string>{R"({"seq":2,"event":"two"})"}));
}

TEST_F(EventOutboxTest, OnlyTheNewestStateWaitsButOneHandedOverStays) {
    TEventOutbox outbox(Path(), "a");
    outbox.AddState("s", "1", 0, now_);
    outbox.AddEvent("e", Event("x"), now_);
    // With 0 as the handed Id, the waiting "1" is removed and "2" is queued after the event;
    // states carry their raw payload without a seq and are retained.
    outbox.AddState("s", "2", 0, now_);
    std::vector<TOutboxEntry> entries = outbox.After(0, 10);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Payloads(entries), (std::vector<std::string>{R"({"seq":1,"event":"x"})", "2"}));
    EXPECT_TRUE(entries[1].Retained);
    // "2" has been handed to the broker: a newer state comes after it, it is not replaced.
    const std::int64_t handed = entries[1].Id;
    // Passing the Id already handed over keeps "2" and queues "3" after it, and After(handed)
    // returns only entries with larger Ids.
    outbox.AddState("s", "3", handed, now_);
    EXPECT_EQ(Payloads(outbox.After(0, 10)),
              (std::vector<std::string>{R"({"seq":1,"event":"x"})", "2", "3"}));
    EXPECT_EQ(Payloads(outbox.After(handed, 10)), (std::vector<std::string>{"3"}));
}

TEST_F(EventOutboxTest, EntriesOlderThanTheBoundAreDroppedAndCounted) {
    // With a one-hour bound, adding at now_ drops the entry 5000 seconds old but keeps the one
    // 3000 seconds old. The earlier add at now_-3000 dropped nothing, because the oldest entry was
    // then only 2000 seconds older. TakeDropped reports the count once, then resets it.
    TEventOutbox outbox(Path(), "a", std::chrono::hours(1));
    outbox.AddEvent("e", Event("old"), now_ - 5000);
    outbox.AddEvent("e", Event("older than an hour soon"), now_ - 3000);
    EXPECT_EQ(outbox.TakeDropped(), 0u);
    outbox.AddEvent("e", Event("new"), now_);
    EXPECT_EQ(outbox.TakeDropped(), 1u);
    EXPECT_EQ(outbox.TakeDropped(), 0u);
    EXPECT_EQ(outbox.Count(), 2u);
    EXPECT_EQ(outbox.After(0, 1).front().Payload, R"({"seq":2,"event":"older than an hour soon"})");
}

TEST_F(EventOutboxTest, SitesSharingAStoreKeepTheirOwnEntriesAndNumbers) {
    TEventOutbox a(Path(), "a");
    // Two outboxes on one file under different site names number separately and see only their own
    // entries.
    TEventOutbox b(Path(), "b");
    EXPECT_EQ(a.AddEvent("e", Event("a1"), now_), 1u);
    EXPECT_EQ(b.AddEvent("e", Event("b1"), now_), 1u);
    EXPECT_EQ(a.AddEvent("e", Event("a2"), now_), 2u);
    EXPECT_EQ(a.Count(), 2u);
    EXPECT_EQ(Payloads(b.After(0, 10)), (std::vector<std::string>{R"({"seq":1,"event":"b1"})"}));
}

TEST_F(EventOutboxTest, LimitAndOrderOfAfter) {
    TEventOutbox outbox(Path(), "a");
    for (int n = 0; n < 5; ++n) {
        outbox.AddEvent("e", Event(std::to_string(n)), now_);
    }
    // After returns at most limit entries in Id order, so passing the last Id seen pages through
    // the rest.
    const std::vector<TOutboxEntry> first = outbox.After(0, 2);
    ASSERT_EQ(first.size(), 2u);
    const std::vector<TOutboxEntry> rest = outbox.After(first.back().Id, 10);
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_LT(first.back().Id, rest.front().Id);
    EXPECT_EQ(rest.back().Payload, R"({"seq":5,"event":"4"})");
}

// The journal's own entries live in the same file, untouched by the outbox.
TEST_F(EventOutboxTest, TheStoreStaysAJournalStore) {
    {
        TEventOutbox outbox(Path(), "a");
        outbox.AddEvent("e", Event("x"), now_);
    }
    // A ReadOnly journal opens the file the outbox made and counts no entries after an outbox
    // event.
    TJournalDatabase database(Path(), TJournalDatabase::ReadOnly);
    EXPECT_EQ(database.Count(), 0u);
}

TEST_F(EventOutboxTest, AFileThatIsNoStoreIsRefusedWithTheReason) {
    std::filesystem::create_directories(Path().parent_path());
    std::ofstream(Path()) << "not a database at all, just text that is long enough to matter";
    // A file that is not a store makes the constructor throw TJournalStoreError, with the path in
    // its message.
    try {
        TEventOutbox outbox(Path(), "a");
        FAIL();
    } catch (const TJournalStoreError& error) {
        EXPECT_NE(std::string(error.what()).find(Path().string()), std::string::npos);
    }
}

} // namespace
} // namespace korvinta
