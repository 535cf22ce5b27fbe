/*
 * Tests the communication port base through TScriptedPort, whose open, close, write, pause and
 * read steps are scripted and noted in a call list. ExecuteIOCommand is the main path: a command
 * runs only on an active port, waits at the lock gate unless its owner holds the lock, and takes
 * an id. It then runs its halves, fills the packet, counts bytes and logs. Port events raised on
 * the main thread run at once, while those raised elsewhere wait until the main thread serves them
 * through ServeUntil or ServeFor. Bound protocol drivers are told the events they asked for, and
 * are told about the port's destruction.
 */
#include "FakeDriver.h"
#include "ScriptedPort.h"
#include "platform/ServeMainThread.h"

#include "platform/Exception.h"
#include "platform/FileText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <future>
#include <regex>
#include <thread>

namespace korvinta {
namespace {

// Records the port's events; its handlers must run on the main thread.
class TListener : public TObject {
public:
    // Binds all six port events to handlers that record a name and sender, so tests compare whole
    // sequences.
    void Attach(TCommPortDriver& port) {
        port.SetOnCommErrorReading(TCommPortErrorEvent::Bind<&TListener::ErrorReading>(this));
        port.SetOnCommErrorWriting(TCommPortErrorEvent::Bind<&TListener::ErrorWriting>(this));
        port.SetOnCommPortOpened(TNotifyEvent::Bind<&TListener::Opened>(this));
        port.SetOnCommPortOpenError(TNotifyEvent::Bind<&TListener::OpenError>(this));
        port.SetOnCommPortClosed(TNotifyEvent::Bind<&TListener::Closed>(this));
        port.SetOnCommPortCloseError(TNotifyEvent::Bind<&TListener::CloseError>(this));
    }

    void ErrorReading(TIOResult error) { Add("read error " + std::string(IOResultName(error))); }
    void ErrorWriting(TIOResult error) { Add("write error " + std::string(IOResultName(error))); }
    void Opened(TObject* sender) { Add("opened", sender); }
    void OpenError(TObject* sender) { Add("open error", sender); }
    void Closed(TObject* sender) { Add("closed", sender); }
    void CloseError(TObject* sender) { Add("close error", sender); }

    // Read on the main thread only.
    std::vector<std::string> events;
    std::vector<TObject*> senders;
    std::atomic<int> count{0};
    std::atomic<bool> offMainThread{false};

private:
    void Add(const std::string& event, TObject* sender = nullptr) {
        // Sticky: once any handler runs off the main thread, the flag stays set.
        offMainThread = offMainThread || !IsMainThread();
        events.push_back(event);
        senders.push_back(sender);
        ++count;
    }
};

// Defaults to writing 3 bytes and expecting 4, with lock owner 0, no delay, no packet and no
// callbacks. It returns the command id, which is 0 when nothing ran.
std::uint32_t Execute(TCommPortDriver& port, TIOCommandKind cmd, TIOPacket* packet = nullptr,
                      std::uint32_t lockOwner = 0, BYTES write = {1, 2, 3},
                      std::uint32_t toRead = 4) {
    return port.ExecuteIOCommand(cmd, static_cast<std::uint32_t>(write.size()), write, toRead,
                                 lockOwner, 0, packet, {}, {});
}

TEST(CommPort, NewPortDefaults) {
    auto port = Create<TScriptedPort>();
    EXPECT_FALSE(port->Active());
    EXPECT_EQ(port->ReadRetries(), 3u);
    EXPECT_EQ(port->WriteRetries(), 3u);
    EXPECT_TRUE(port->ClearBuffersOnCommErrors());
    EXPECT_EQ(port->LockedBy(), 0u);
    EXPECT_FALSE(port->Locked());
    EXPECT_EQ(port->LastOSErrorNumber(), 0);
    EXPECT_EQ(port->LastOSErrorMessage(), "");
    EXPECT_EQ(port->TXBytes(), 0);
    EXPECT_EQ(port->RXBytes(), 0);
    EXPECT_FALSE(port->LogIOActions());
    EXPECT_EQ(port->LogFile(), "");
    EXPECT_FALSE(port->SettingsValid());
}

TEST(CommPort, AClosedPortRunsNothingAndLeavesThePacketAlone) {
    auto port = Create<TScriptedPort>();
    TIOPacket packet;
    packet.Id = 77;
    packet.ReadBuffer = {9, 9};
    packet.ReadResult = iorPortError;
    packet.UserPointer = &packet;
    // A closed port hands out no id and leaves every packet field as it was.
    EXPECT_EQ(Execute(*port, iocWriteRead, &packet), 0u);
    EXPECT_EQ(packet.Id, 77u);
    EXPECT_EQ(packet.ReadBuffer, (BYTES{9, 9}));
    EXPECT_EQ(packet.ReadResult, iorPortError);
    EXPECT_EQ(packet.UserPointer, &packet);
    EXPECT_TRUE(port->Calls().empty());
}

TEST(CommPort, CommandsAreNumberedFromOneAndFillThePacket) {
    auto port = Create<TScriptedPort>();
    port->SetActive(true);
    port->SetWriteRetries(5);
    port->StandingReply = {0xA1, 0xA2, 0xA3, 0xA4};
    // The first command on a port gets id 1.
    EXPECT_EQ(Execute(*port, iocRead), 1u);

    TIOPacket packet;
    packet.ReadBuffer = {7, 7, 7, 7, 7, 7};
    packet.UserPointer = &packet;
    packet.UserObject = port.get();
    const BYTES request{0x10, 0x20, 0x30};
    // This iocWrite sends 2 of the 3 request bytes, with a delay of 150 and room for 4. The packet
    // takes the write side from this command, with WriteRetries 5, and resets the read side to
    // iorNone with the default 3 attempts. It also zeroes the read buffer to 4 bytes and clears
    // the user fields, so nothing from an earlier use survives.
    EXPECT_EQ(port->ExecuteIOCommand(iocWrite, 2, request, 4, 0, 150, &packet, {}, {}), 2u);
    EXPECT_EQ(packet.Id, 2u);
    EXPECT_EQ(packet.WriteResult, iorOK);
    EXPECT_EQ(packet.BytesToWrite, 2u);
    EXPECT_EQ(packet.BytesWritten, 2u);
    EXPECT_EQ(packet.WriteAttempts, 5u);
    EXPECT_EQ(packet.WriteBuffer, request);
    EXPECT_EQ(packet.CommandDelay, 150u);
    EXPECT_EQ(packet.ReadResult, iorNone);
    EXPECT_EQ(packet.BytesToRead, 4u);
    EXPECT_EQ(packet.BytesReceived, 0u);
    EXPECT_EQ(packet.ReadAttempts, 3u);
    EXPECT_EQ(packet.ReadBuffer, (BYTES{0, 0, 0, 0})); // nothing left of what it held
    EXPECT_EQ(packet.UserObject, nullptr);
    EXPECT_EQ(packet.UserPointer, nullptr);

    // iocNone still takes the next id, 3.
    EXPECT_EQ(Execute(*port, iocNone), 3u);
}

TEST(CommPort, CommandKindsRunTheirHalvesInOrder) {
    struct Case {
        TIOCommandKind kind;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {iocNone, {}},
        {iocRead, {"read"}},
        {iocReadWrite, {"read", "pause", "write"}},
        {iocWrite, {"write"}},
        {iocWriteRead, {"write", "pause", "read"}},
        {static_cast<TIOCommandKind>(9), {}},
    };
    for (const Case& c : cases) {
        auto port = Create<TScriptedPort>();
        port->SetActive(true);
        // Clear drops the "open" that SetActive recorded, leaving only the command's own calls.
        port->Clear();
        port->StandingReply = {1, 2, 3, 4};
        EXPECT_NE(Execute(*port, c.kind), 0u);
        EXPECT_EQ(port->Calls(), c.calls) << c.kind;
    }
}

TEST(CommPort, TheSecondHalfRunsAfterAFailedFirstHalf) {
    auto port = Create<TScriptedPort>();
    port->SetActive(true);
    port->Clear();
    // The write half times out, yet the read half still runs, and each half keeps its own result.
    port->WriteOutcome = iorTimeOut;
    port->StandingReply = {1, 2, 3, 4};
    TIOPacket packet;
    Execute(*port, iocWriteRead, &packet);
    EXPECT_EQ(port->Calls(), (std::vector<std::string>{"write", "pause", "read"}));
    EXPECT_EQ(packet.WriteResult, iorTimeOut);
    EXPECT_EQ(packet.ReadResult, iorOK);
}

TEST(CommPort, ByteCountersAddWhatMoved) {
    auto port = Create<TScriptedPort>();
    port->SetActive(true);
    port->StandingReply = {1, 2};
    // StandingReply holds 2 bytes for the 4 asked for, so TX grows by 3 and RX by 2. The iocWrite
    // then adds 2, giving TX 5. A closed port adds nothing.
    Execute(*port, iocWriteRead, nullptr, 0, {1, 2, 3}, 4); // 3 written, 2 of 4 received
    Execute(*port, iocNone);
    Execute(*port, iocWrite, nullptr, 0, {5, 6}, 0);
    EXPECT_EQ(port->TXBytes(), 5);
    EXPECT_EQ(port->RXBytes(), 2);
    port->SetActive(false);
    Execute(*port, iocWriteRead);
    EXPECT_EQ(port->TXBytes(), 5);
}

// Records the callbacks of a command into the port's call list.
class TCommandCallbacks : public TObject {
public:
    explicit TCommandCallbacks(TScriptedPort& port) : port_(port) {}
    void Before(TObject* sender) { Note("before", sender); }
    void After(TObject* sender) { Note("after", sender); }

private:
    void Note(const char* what, TObject* sender) {
        // A callback whose sender is not the port is noted as "wrong sender", which makes the list
        // comparison fail.
        port_.NoteCall(sender == &port_ ? what : "wrong sender");
    }
    TScriptedPort& port_;
};

TEST(CommPort, BeforeAndAfterCommandEncloseTheIO) {
    auto port = Create<TScriptedPort>();
    port->SetActive(true);
    port->Clear();
    TCommandCallbacks callbacks(*port);
    const BYTES request{1};
    port->StandingReply = {1};
    port->ExecuteIOCommand(iocWriteRead, 1, request, 1, 0, 0, nullptr,
                           TNotifyEvent::Bind<&TCommandCallbacks::Before>(&callbacks),
                           TNotifyEvent::Bind<&TCommandCallbacks::After>(&callbacks));
    // The before callback precedes all IO and the after callback follows it.
    EXPECT_EQ(port->Calls(),
              (std::vector<std::string>{"before", "write", "pause", "read", "after"}));

    port->SetActive(false);
    port->Clear();
    port->ExecuteIOCommand(iocWriteRead, 1, request, 1, 0, 0, nullptr,
                           TNotifyEvent::Bind<&TCommandCallbacks::Before>(&callbacks),
                           TNotifyEvent::Bind<&TCommandCallbacks::After>(&callbacks));
    EXPECT_TRUE(port->Calls().empty()); // a command that does not run calls neither
}

TEST(CommPort, AnExceptionInTheDeviceLeavesThePortUsable) {
    auto port = Create<TScriptedPort>();
    port->SetActive(true);
    port->ThrowInRead = true;
    // The exception from the scripted read passes out of ExecuteIOCommand.
    EXPECT_THROW(Execute(*port, iocRead), std::runtime_error);
    port->ThrowInRead = false;
    port->StandingReply = {1, 2, 3, 4};

    EXPECT_TRUE(port->Lock(7)); // would spin for ever on a lost command count
    EXPECT_TRUE(port->Unlock(7));
    // Another thread can take the IO lock.
    auto other = std::async(std::launch::async, [&] { return Execute(*port, iocRead); });
    // The failed command used id 1, so this one gets 2.
    EXPECT_EQ(other.get(), 2u);
}

TEST(CommPort, LockAndUnlockRules) {
    auto port = Create<TScriptedPort>();
    // Unlocking a port that nobody holds reports success.
    EXPECT_TRUE(port->Unlock(1)); // not locked: succeeds
    EXPECT_TRUE(port->Lock(1));
    EXPECT_TRUE(port->Locked());
    EXPECT_EQ(port->LockedBy(), 1u);
    EXPECT_FALSE(port->Lock(1)); // also for the holder
    EXPECT_FALSE(port->Lock(2));
    EXPECT_EQ(port->LockedBy(), 1u);
    // Only the holder's owner number unlocks; a different number fails and changes nothing.
    EXPECT_FALSE(port->Unlock(2));
    EXPECT_EQ(port->LockedBy(), 1u);
    EXPECT_TRUE(port->Unlock(1));
    EXPECT_FALSE(port->Locked());
}

TEST(CommPort, ALockedPortMakesOtherOwnersWait) {
    auto port = Create<TScriptedPort>();
    port->SetActive(true);
    port->StandingReply = {1, 2, 3, 4};
    ASSERT_TRUE(port->Lock(1));

    // Owner 2 is held at the lock gate while owner 1 holds the lock.
    auto waiting =
        std::async(std::launch::async, [&] { return Execute(*port, iocRead, nullptr, 2); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(Execute(*port, iocRead, nullptr, 1), 1u); // the holder runs at once
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);

    EXPECT_TRUE(port->Unlock(1));
    // The waiter called first but gets id 2, after the holder's id 1, so ids are handed out once a
    // command passes the gate.
    EXPECT_EQ(waiting.get(), 2u);
}

TEST(CommPort, IdsStayUniqueAcrossThreads) {
    auto port = Create<TScriptedPort>();
    port->SetActive(true);
    port->StandingReply = {1, 2, 3, 4};
    // 4 threads times 50 gives 200 commands. After sorting, the ids must be exactly 1 to 200 with
    // no gap or repeat, and each thread's ids must be rising.
    constexpr int threads = 4, perThread = 50;
    std::vector<std::future<std::vector<std::uint32_t>>> callers;
    for (int t = 0; t < threads; ++t) {
        callers.push_back(std::async(std::launch::async, [&] {
            std::vector<std::uint32_t> ids;
            for (int i = 0; i < perThread; ++i) {
                ids.push_back(Execute(*port, iocRead));
            }
            return ids;
        }));
    }
    std::vector<std::uint32_t> all;
    for (auto& caller : callers) {
        const auto ids = caller.get();
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        all.insert(all.end(), ids.begin(), ids.end());
    }
    std::sort(all.begin(), all.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i], i + 1);
    }
}

TEST(CommPort, OpeningAndClosingRaiseTheirEventsOnTheMainThreadAtOnce) {
    auto port = Create<TScriptedPort>();
    TListener listener;
    listener.Attach(*port);

    port->SetActive(true);
    EXPECT_TRUE(port->Active());
    EXPECT_EQ(port->LastOSErrorNumber(), 0);
    port->SetActive(true); // no check for an unchanged value
    port->SetActive(false);
    EXPECT_FALSE(port->Active());
    port->SetActive(false);
    // Each SetActive opens or closes again and raises its event. On the main thread the handlers
    // have run before SetActive returns.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"opened", "opened", "closed", "closed"}));
    EXPECT_EQ(listener.senders, (std::vector<TObject*>(4, port.get())));
    EXPECT_EQ(port->Calls(), (std::vector<std::string>{"open", "open", "close", "close"}));
}

TEST(CommPort, FailedOpeningAndClosingKeepTheSystemError) {
    auto port = Create<TScriptedPort>();
    TListener listener;
    listener.Attach(*port);

    // A failed open throws nothing and leaves the port inactive. It keeps the system error number
    // and its text.
    port->OpenSucceeds = false;
    EXPECT_NO_THROW(port->SetActive(true));
    EXPECT_FALSE(port->Active());
    EXPECT_EQ(port->LastOSErrorNumber(), ENOENT);
    EXPECT_EQ(port->LastOSErrorMessage(), "No such file or directory");

    port->OpenSucceeds = true;
    port->SetActive(true);
    // A successful open resets the kept error to 0.
    EXPECT_EQ(port->LastOSErrorNumber(), 0);
    port->CloseSucceeds = false;
    port->SetActive(false);
    // A failed close leaves the port active with EIO kept.
    EXPECT_TRUE(port->Active());
    EXPECT_EQ(port->LastOSErrorNumber(), EIO);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"open error", "opened", "close error"}));
}

TEST(CommPort, EventsRaisedOnAnotherThreadRunLaterOnTheMainThread) {
    auto port = Create<TScriptedPort>();
    TListener listener;
    listener.Attach(*port);
    port->StandingReply = {1};

    std::thread([&] {
        port->SetActive(true);
        // StandingReply has 1 byte of the 4 asked for, so the read half ends in iorTimeOut and
        // raises the reading error.
        Execute(*port, iocWriteRead); // the read half fails: 1 of 4 bytes
        // true selects the writing error event, as the expected "write error iorPortError" shows.
        port->ReportCommError(true, iorPortError);
    }).join();
    EXPECT_EQ(listener.count.load(), 0); // nothing ran while the raising thread went on
    // The three queued events run here in the order they were raised, each on the main thread.
    ASSERT_TRUE(ServeUntil([&] { return listener.count.load() == 3; }));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"opened", "read error iorTimeOut",
                                                         "write error iorPortError"}));
    EXPECT_EQ(listener.senders[0], port.get());
    EXPECT_FALSE(listener.offMainThread.load());
}

TEST(CommPort, ReportCommErrorOnTheMainThreadRunsTheHandlerBeforeItReturns) {
    auto port = Create<TScriptedPort>();
    TListener listener;
    listener.Attach(*port);
    // false selects the reading error event.
    port->ReportCommError(false, iorTimeOut);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"read error iorTimeOut"}));
}

// A handler that raises on its first call.
class TRaisingHandler : public TObject {
public:
    void Handle(TIOResult) {
        // fetch_add returns the count from before the increment, so only the first call throws.
        if (calls.fetch_add(1) == 0) {
            throw Exception("handler failed");
        }
    }
    std::atomic<int> calls{0};
};

TEST(CommPort, AHandlerThatRaisesDoesNotStopLaterEvents) {
    auto port = Create<TScriptedPort>();
    TRaisingHandler handler;
    port->SetOnCommErrorReading(TCommPortErrorEvent::Bind<&TRaisingHandler::Handle>(&handler));
    std::thread([&] { port->ReportCommError(false, iorTimeOut); }).join();
    ASSERT_TRUE(ServeUntil([&] { return handler.calls.load() == 1; }));
    std::thread([&] { port->ReportCommError(false, iorTimeOut); }).join();
    // The exception from the first handler did not stop the second event from being delivered.
    EXPECT_TRUE(ServeUntil([&] { return handler.calls.load() == 2; }));
}

TEST(CommPort, DriversAreToldTheEventsTheyWantOnTheNotificationThread) {
    auto port = Create<TScriptedPort>();
    TFakeDriver wantsAll({pePortOpened, pePortClosed, pePortDisconnected});
    TFakeDriver wantsClosed({pePortClosed});
    TFakeDriver wantsNothing;
    wantsAll.Bind(port.get());
    wantsClosed.Bind(port.get());
    wantsNothing.Bind(port.get());

    port->SetActive(true);
    port->SetActive(false);
    ASSERT_TRUE(ServeUntil([&] { return wantsAll.closed.load() == 1; }));
    ASSERT_TRUE(ServeUntil([&] { return wantsClosed.closed.load() == 1; }));
    // Waiting a while lets any event delivered wrongly show up in the counters below.
    ServeFor(20);
    EXPECT_EQ(wantsAll.opened.load(), 1);
    EXPECT_EQ(wantsClosed.opened.load(), 0);
    EXPECT_EQ(wantsNothing.opened.load() + wantsNothing.closed.load(), 0);
    // Drivers are told on a thread other than the main one, so none of these counts may rise.
    EXPECT_EQ(wantsAll.onMainThread.load() + wantsClosed.onMainThread.load(), 0);
    EXPECT_EQ(wantsAll.withSender.load() + wantsClosed.withSender.load(), 0);

    port->OpenSucceeds = false;
    port->SetActive(true); // an open error is not told to drivers
    ServeFor(20);
    EXPECT_EQ(wantsAll.opened.load(), 1);
}

TEST(CommPort, DestroyingThePortTellsEveryBoundDriverOnce) {
    TFakeDriver first, second, detached;
    {
        auto port = Create<TScriptedPort>();
        first.Bind(port.get());
        second.Bind(port.get());
        port->AttachDriver(&first); // already in the list
        detached.Bind(port.get());
        // Unbind removes the driver from the port, so the port's destruction tells it nothing.
        detached.Unbind();
        port->SetActive(true);
    }
    // Each bound driver is told exactly once, though first was attached twice.
    EXPECT_EQ(first.removed.load(), 1);
    EXPECT_EQ(second.removed.load(), 1);
    EXPECT_EQ(detached.removed.load(), 0);
}

TEST(CommPort, OnlyProtocolDriversCanBeAttached) {
    TFakeDriver driver;
    {
        auto port = Create<TScriptedPort>();
        TComponent plain(nullptr);
        try {
            // A plain TComponent is refused with this message, and nullptr throws too.
            port->AttachDriver(&plain);
            FAIL() << "no error";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "The component is not a valid protocol driver");
        }
        EXPECT_THROW(port->AttachDriver(nullptr), Exception);
        port->DetachDriver(&plain); // not in the list: nothing happens
        driver.Bind(port.get());
    }
    // The driver bound inside the scope is told once when the port is destroyed.
    EXPECT_EQ(driver.removed.load(), 1);
}

// Hands its call list out when it is destroyed.
class TRecordingPort : public TScriptedPort {
public:
    explicit TRecordingPort(std::vector<std::string>& sink) : sink_(sink) {}
    // The derived destructor body runs before any base destructor, so a "close" seen here was made
    // while the concrete port still existed.
    ~TRecordingPort() override { sink_ = Calls(); }

private:
    std::vector<std::string>& sink_;
};

TEST(CommPort, DestructionRaisesNoEventsAndClosesThroughTheConcretePort) {
    TListener listener;
    std::vector<std::string> calls;
    {
        auto port = Create<TRecordingPort>(calls);
        port->SetActive(true);
        listener.Attach(*port);
        // The listener is attached after opening and Clear drops "open". So the list and events
        // show only what destruction did.
        port->Clear();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"close"}));
    EXPECT_TRUE(listener.events.empty());
}

TEST(CommPort, DestructionReleasesCallersWaitingAtTheLockGate) {
    auto port = Create<TScriptedPort>();
    port->SetActive(true);
    ASSERT_TRUE(port->Lock(1));
    // A raw pointer is captured because port.reset destroys the port while the waiter still uses
    // it.
    TScriptedPort* const raw = port.get();
    auto waiting =
        std::async(std::launch::async, [raw] { return Execute(*raw, iocRead, nullptr, 2); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    port.reset();
    // Destruction on the main thread releases the caller at the gate with 0, meaning no command
    // ran.
    EXPECT_EQ(waiting.get(), 0u);
}

TEST(CommPort, DestructionOffTheMainThreadWaitsForTheCallersToLeave) {
    auto port = Create<TScriptedPort>();
    port->SetActive(true);
    ASSERT_TRUE(port->Lock(1));
    TScriptedPort* const raw = port.get();
    auto waiting =
        std::async(std::launch::async, [raw] { return Execute(*raw, iocRead, nullptr, 2); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // No main thread serves here: the destruction sleeps until the last caller wakes it.
    auto destroyed = std::async(std::launch::async, [&port] { port.reset(); });
    // The 20 s limit only keeps a hang from stalling the test run.
    ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 0u);
}

TEST(CommPort, EnsureInactiveRaisesOnAnOpenPort) {
    auto port = Create<TScriptedPort>();
    // An inactive port passes the check.
    EXPECT_NO_THROW(port->EnsureInactive());
    port->SetActive(true);
    try {
        port->EnsureInactive();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Cannot change the communication port properties while it's active!");
    }
}

TEST(CommPort, CaptureOSErrorTakesTheRecordedError) {
    auto port = Create<TScriptedPort>();
    // CaptureOSError copies the error the scripted port recorded, together with its system text.
    port->RecordOSError(EACCES);
    port->CaptureOSError();
    EXPECT_EQ(port->LastOSErrorNumber(), EACCES);
    EXPECT_EQ(port->LastOSErrorMessage(), "Permission denied");
}

class CommPortLog : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place and creates the folder.
        char pattern[] = "/tmp/korvinta-portlog-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The port goes first, so that the log file is closed before it is unlinked.
        port_.reset();
        for (const char* name : {"/a.log", "/b.log"}) {
            ::unlink((dir_ + name).c_str());
        }
        ::rmdir(dir_.c_str());
    }
    std::string dir_;
    // The port is created when the fixture is constructed, before SetUp runs.
    TOwned<TScriptedPort> port_ = Create<TScriptedPort>();
};

TEST_F(CommPortLog, EachCommandAppendsItsLinesWithTheWholeReadBuffer) {
    port_->SetLogFile(dir_ + "/a.log");
    port_->SetLogIOActions(true);
    port_->SetLogIOActions(true); // stays on with one open file
    port_->SetActive(true);
    port_->StandingReply = {0xDE, 0xAD, 0x01};
    // Writes 2 bytes and expects 8. The reply has 3, so the read times out, and the log shows the
    // whole 8-byte buffer: 3 received bytes and 5 zeros.
    port_->ExecuteIOCommand(iocWriteRead, 2, {0x0A, 0xFF}, 8, 0, 0, nullptr, {}, {});
    Execute(*port_, iocNone);
    port_->SetActive(false);
    Execute(*port_, iocWrite);

    // Only two lines are expected, so iocNone and the command on the closed port write nothing.
    const std::regex expected(
        "[A-Z][a-z]{2}-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}, iocWriteRead, Result=iorOK, "
        "Written:    0A FF \r\n"
        "[A-Z][a-z]{2}-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}, iocWriteRead, Result=iorTimeOut, "
        "Received: DE AD 01 00 00 00 00 00 \r\n");
    const std::string text = ReadFileText(dir_ + "/a.log");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
    // The first 19 characters are the stamp, such as Mmm-dd hh:mm:ss.mmm. Both lines of one
    // command carry the same stamp.
    EXPECT_EQ(text.substr(0, 19), text.substr(text.find("\r\n") + 2, 19)); // one stamp
}

TEST_F(CommPortLog, ChangingTheFileContinuesInTheNewOne) {
    port_->SetLogFile(dir_ + "/a.log");
    port_->SetLogIOActions(true);
    port_->SetActive(true);
    Execute(*port_, iocWrite);
    // Changing the file while logging keeps logging on and continues in the new file.
    port_->SetLogFile(dir_ + "/b.log");
    EXPECT_TRUE(port_->LogIOActions());
    Execute(*port_, iocWrite);
    Execute(*port_, iocWrite);
    port_->SetLogIOActions(false);
    Execute(*port_, iocWrite);
    // Counts newlines, one for each log line.
    auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    EXPECT_EQ(lines(ReadFileText(dir_ + "/a.log")), 1);
    EXPECT_EQ(lines(ReadFileText(dir_ + "/b.log")), 2);
}

TEST_F(CommPortLog, AFileThatCannotBeOpenedLeavesLoggingOff) {
    // The folder does not exist, so turning logging on throws and logging stays off.
    port_->SetLogFile(dir_ + "/missing/a.log");
    EXPECT_THROW(port_->SetLogIOActions(true), Exception);
    EXPECT_FALSE(port_->LogIOActions());

    port_->SetLogFile(dir_ + "/a.log");
    port_->SetLogIOActions(true);
    // Switching to a file that cannot be opened throws and turns logging off, but the new name is
    // kept.
    EXPECT_THROW(port_->SetLogFile(dir_ + "/missing/b.log"), Exception);
    EXPECT_FALSE(port_->LogIOActions());
    EXPECT_EQ(port_->LogFile(), dir_ + "/missing/b.log");
}

} // namespace
} // namespace korvinta
