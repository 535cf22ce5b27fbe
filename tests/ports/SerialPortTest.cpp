/*
 * Tests the serial port driver against a pseudo-terminal that plays the device, covering defaults,
 * port-name checks, open failures, line setup, exclusive access, settings locking, read retries,
 * write and read timeouts, and a device that disappears. Each test builds a fresh fixture in which
 * the port is created unopened and TErrorCounter is attached to its error events before any test
 * code runs. Long or blocking commands run on std::async threads so the test thread can serve
 * main-thread work and see the error events delivered there. Several tests trace the timeout
 * arithmetic attempt by attempt.
 */
#include "platform/PseudoTerminal.h"
#include "platform/ServeMainThread.h"

#include "platform/Exception.h"
#include "ports/SerialPort.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/resource.h>

#include <cstring>
#include <functional>
#include <future>
#include <thread>

namespace korvinta {
namespace {

using namespace std::chrono_literals;

// Counts the port's error events and checks they run on the main thread.
class TErrorCounter : public TObject {
public:
    // Registers all three handlers on the given port; a counter attached this way must outlive the
    // port's last command, since the port holds bound pointers to it.
    void Attach(TCommPortDriver& port) {
        port.SetOnCommErrorReading(TCommPortErrorEvent::Bind<&TErrorCounter::Reading>(this));
        port.SetOnCommErrorWriting(TCommPortErrorEvent::Bind<&TErrorCounter::Writing>(this));
        port.SetOnCommPortOpenError(TNotifyEvent::Bind<&TErrorCounter::OpenError>(this));
    }
    // Open errors carry no result code, so they are recorded with iorNone, which also overwrites
    // any earlier lastError.
    void Reading(TIOResult error) { Count(reading, error); }
    void Writing(TIOResult error) { Count(writing, error); }
    void OpenError(TObject*) { Count(openErrors, iorNone); }

    // Atomics because a handler could be called from the port's worker threads, where the test
    // thread reads the counts.
    std::atomic<int> reading{0};
    std::atomic<int> writing{0};
    std::atomic<int> openErrors{0};
    // Sticky flag: once any event runs off the main thread it stays true for the rest of the test.
    std::atomic<bool> offMainThread{false};
    std::atomic<TIOResult> lastError{iorNone};

private:
    void Count(std::atomic<int>& counter, TIOResult error) {
        // OR-ing with the old value keeps one stray off-thread call visible even if later calls
        // are on the main thread.
        offMainThread = offMainThread || !IsMainThread();
        lastError = error;
        ++counter;
    }
};

// Fixture holding one pseudo-terminal, one unopened port and a counter wired to that port in
// SetUp.
class SerialPort : public ::testing::Test {
protected:
    void SetUp() override { errors_.Attach(*port_); }

    // Uses ASSERT so a failed open aborts the calling test, and prints the OS message the port
    // recorded.
    void Open() {
        port_->SetCOMPort(pty_.Path());
        port_->SetActive(true);
        ASSERT_TRUE(port_->Active()) << port_->LastOSErrorMessage();
    }

    // Sends the whole request, so the byte count to write always equals request.size(); before
    // runs as the command's before-event.
    std::uint32_t Command(TIOCommandKind cmd, const BYTES& request, std::uint32_t toRead,
                          TIOPacket& packet, TNotifyEvent before = {}) {
        return port_->ExecuteIOCommand(cmd, static_cast<std::uint32_t>(request.size()), request,
                                       toRead, 0, 0, &packet, before, {});
    }

    PseudoTerminal pty_;
    // Created without an owner, so the fixture's TOwned alone decides when the port is destroyed.
    TOwned<TSerialPortDriver> port_ = Create<TSerialPortDriver>(nullptr);
    TErrorCounter errors_;
};

TEST_F(SerialPort, NewPortDefaults) {
    EXPECT_EQ(port_->COMPort(), "");
    EXPECT_EQ(port_->Timeout(), 100);
    EXPECT_EQ(port_->WriteReadDelay(), 20);
    EXPECT_EQ(port_->BaudRate(), br19200);
    EXPECT_EQ(port_->StopBits(), sb1);
    EXPECT_EQ(port_->Paridade(), spNone);
    EXPECT_EQ(port_->DataBits(), db8);
    EXPECT_FALSE(port_->BackupPortSettings());
    EXPECT_FALSE(port_->AcceptAnyPortName());
    EXPECT_EQ(port_->ReadRetries(), 3u);
    EXPECT_EQ(port_->WriteRetries(), 3u);
    EXPECT_EQ(port_->ModeString(), "baud=19200 parity=N stop=1 data=8");
    // A fresh port has no name, so the settings are invalid until SetCOMPort succeeds.
    EXPECT_FALSE(port_->SettingsValid()); // no port name yet
    EXPECT_NO_THROW(port_->ClearBuffers());
}

TEST_F(SerialPort, ModeStringFollowsTheLineSettings) {
    port_->SetBaudRate(br1200);
    port_->SetParidade(spEven);
    port_->SetStopBits(sb2);
    port_->SetDataBits(db7);
    EXPECT_EQ(port_->ModeString(), "baud=1200 parity=E stop=2 data=7");
}

TEST_F(SerialPort, PortNames) {
    port_->SetCOMPort(pty_.Path());
    EXPECT_EQ(port_->COMPort(), pty_.Path());
    EXPECT_TRUE(port_->SettingsValid());

    // A name that does not exist must throw with the path in the message.
    try {
        port_->SetCOMPort("/dev/korvinta-no-such-port");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "/dev/korvinta-no-such-port: Serial port does not exists!");
    }
    // The rejected name leaves the previous valid path in place.
    EXPECT_EQ(port_->COMPort(), pty_.Path());
    EXPECT_THROW(port_->SetCOMPort("/etc/hostname"), Exception); // not a device
    EXPECT_THROW(port_->SetCOMPort("COM3"), Exception);

    // Both "(none)" and the empty string clear the name; the path is set first each time so the
    // clearing is observable.
    for (const char* empty : {"(none)", ""}) {
        port_->SetCOMPort(pty_.Path());
        port_->SetCOMPort(empty);
        EXPECT_EQ(port_->COMPort(), "");
    }

    // With AcceptAnyPortName the same "COM3" that threw above is stored unchecked.
    port_->SetAcceptAnyPortName(true);
    port_->SetCOMPort("COM3");
    EXPECT_EQ(port_->COMPort(), "COM3");
}

// One open-failure scenario: a label, a setup step run on the fresh port and pty, and the errno
// the open must record.
struct OpenErrorCase {
    const char* what;
    std::function<void(TSerialPortDriver&, PseudoTerminal&)> prepare;
    int error;
};

TEST_F(SerialPort, OpenErrorsLeaveThePortClosedWithTheSystemError) {
    // Declared outside the table so the lambdas capturing by reference can keep a lock or a second
    // port alive until after SetActive, and the loop can release them.
    TOwned<TSerialPortDriver> holder;
    int lockHolder = -1;
    const OpenErrorCase cases[] = {
        {"empty name", [](TSerialPortDriver&, PseudoTerminal&) {}, ENOENT},
        {"missing path",
         [](TSerialPortDriver& port, PseudoTerminal&) {
             port.SetAcceptAnyPortName(true);
             port.SetCOMPort("/dev/korvinta-no-such-port");
         },
         ENOENT},
        {"not a terminal",
         [](TSerialPortDriver& port, PseudoTerminal&) { port.SetCOMPort("/dev/null"); }, ENOTTY},
        {"regular file",
         [](TSerialPortDriver& port, PseudoTerminal&) {
             port.SetAcceptAnyPortName(true);
             port.SetCOMPort("/etc/hostname");
         },
         ENOTTY},
        {"held by another process",
         [&](TSerialPortDriver& port, PseudoTerminal& pty) {
             // A second descriptor on the same pty takes an exclusive flock first, so the port's
             // own open finds the device busy.
             lockHolder = ::open(pty.Path().c_str(), O_RDWR | O_NOCTTY);
             ASSERT_EQ(::flock(lockHolder, LOCK_EX), 0);
             port.SetCOMPort(pty.Path());
         },
         EBUSY},
        {"held by another port",
         [&](TSerialPortDriver& port, PseudoTerminal& pty) {
             // Another driver opens the same pty first; its lock makes the tested port fail with
             // EBUSY.
             holder = Create<TSerialPortDriver>(nullptr);
             holder->SetCOMPort(pty.Path());
             holder->SetActive(true);
             ASSERT_TRUE(holder->Active());
             port.SetCOMPort(pty.Path());
         },
         EBUSY},
    };
    // Every case gets its own pty, port and counter so no state leaks between cases.
    for (const OpenErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        PseudoTerminal pty;
        auto port = Create<TSerialPortDriver>(nullptr);
        TErrorCounter errors;
        errors.Attach(*port);
        c.prepare(*port, pty);
        // A failed open does not throw: it leaves the port inactive, stores errno and its strerror
        // text, and raises the open-error event exactly once.
        EXPECT_NO_THROW(port->SetActive(true));
        EXPECT_FALSE(port->Active());
        EXPECT_EQ(port->LastOSErrorNumber(), c.error);
        EXPECT_EQ(port->LastOSErrorMessage(), std::strerror(c.error));
        EXPECT_EQ(errors.openErrors.load(), 1);
        // Releases whatever the case acquired before the next case opens a new pty.
        holder.reset();
        if (lockHolder >= 0) {
            ::close(lockHolder);
            lockHolder = -1;
        }
    }
}

TEST_F(SerialPort, OpeningSetsARawLineFromTheSettings) {
    // A pseudo-terminal keeps 8 data bits without parity whatever it is told; the framing flags
    // are checked on the settings themselves (LineSettings tests).
    port_->SetBaudRate(br1200);
    port_->SetStopBits(sb2);
    Open();
    EXPECT_EQ(port_->LastOSErrorNumber(), 0);
    termios line{};
    // Reads the line back through the slave side to see what the port actually applied: two stop
    // bits from sb2, canonical mode, echo, signals and output processing all off, and 1200 baud.
    ASSERT_EQ(::tcgetattr(pty_.Slave(), &line), 0);
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(::cfgetospeed(&line), static_cast<speed_t>(B1200));
}

// While one driver holds the pty a second open fails; closing the first lets the second open, and
// destroying the second frees it again.
TEST_F(SerialPort, AnOpenPortIsExclusiveUntilItCloses) {
    Open();
    auto second = Create<TSerialPortDriver>(nullptr);
    second->SetCOMPort(pty_.Path());
    second->SetActive(true);
    EXPECT_FALSE(second->Active());
    port_->SetActive(false);
    second->SetActive(true);
    EXPECT_TRUE(second->Active());
    second.reset(); // destroying an open port closes it
    port_->SetActive(true);
    EXPECT_TRUE(port_->Active());
}

// Every line setting and the port name must throw while the port is open.
TEST_F(SerialPort, SettingsCannotChangeWhileOpen) {
    Open();
    const std::pair<const char*, std::function<void()>> setters[] = {
        {"COMPort", [&] { port_->SetCOMPort("(none)"); }},
        {"Timeout", [&] { port_->SetTimeout(5); }},
        {"WriteReadDelay", [&] { port_->SetWriteReadDelay(5); }},
        {"BaudRate", [&] { port_->SetBaudRate(br9600); }},
        {"StopBits", [&] { port_->SetStopBits(sb2); }},
        {"Paridade", [&] { port_->SetParidade(spOdd); }},
        {"DataBits", [&] { port_->SetDataBits(db7); }},
    };
    // Each setter is tried on its own; a setter that does not throw is reported by name and the
    // loop goes on.
    for (const auto& [name, set] : setters) {
        try {
            set();
            ADD_FAILURE() << name << ": no error";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(),
                         "Cannot change the communication port properties while it's active!")
                << name;
        }
    }
    // The rejected calls changed nothing: all values are still the defaults from before opening.
    EXPECT_EQ(port_->COMPort(), pty_.Path());
    EXPECT_EQ(port_->Timeout(), 100);
    EXPECT_EQ(port_->WriteReadDelay(), 20);
    EXPECT_EQ(port_->ModeString(), "baud=19200 parity=N stop=1 data=8");

    // These two flags are not locked by the open state.
    port_->SetBackupPortSettings(true);
    port_->SetAcceptAnyPortName(true);
    EXPECT_TRUE(port_->BackupPortSettings());
    EXPECT_TRUE(port_->AcceptAnyPortName());
}

TEST_F(SerialPort, BackupPortSettingsRestoresTheLineFoundAtOpening) {
    termios before{};
    ASSERT_EQ(::tcgetattr(pty_.Slave(), &before), 0);
    // Puts the line into a state unlike the port's defaults: 7 bits, parity, 4800 baud.
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB;
    ::cfsetspeed(&before, B4800);
    ASSERT_EQ(::tcsetattr(pty_.Slave(), TCSANOW, &before), 0);
    // Re-read because the pseudo-terminal may not keep every flag asked for; the comparison must
    // use what actually stuck.
    ASSERT_EQ(::tcgetattr(pty_.Slave(), &before), 0);

    // Order matters: true must come first, because after a false pass the line keeps the port's
    // own settings, and a later backup would restore those instead of the original ones.
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup);
        port_->SetBackupPortSettings(backup);
        Open();
        port_->SetActive(false);
        termios after{};
        ASSERT_EQ(::tcgetattr(pty_.Slave(), &after), 0);
        // All four flag words and the output speed must match for the line to count as restored;
        // without backup at least the speed differs, 19200 against 4800.
        const bool same = after.c_iflag == before.c_iflag && after.c_oflag == before.c_oflag &&
                          after.c_cflag == before.c_cflag && after.c_lflag == before.c_lflag &&
                          ::cfgetospeed(&after) == ::cfgetospeed(&before);
        EXPECT_EQ(same, backup);
    }
}

// Closing an unopened port is a no-op that records no error.
TEST_F(SerialPort, ClosingAPortThatIsNotOpenSucceeds) {
    port_->SetActive(false);
    EXPECT_FALSE(port_->Active());
    EXPECT_EQ(port_->LastOSErrorNumber(), 0);
}

// Plays a device that answers in two parts: the first before the read starts, the second well
// after the first read attempt has ended and well before the second one ends.
class TSplitReply : public TObject {
public:
    // Holds the pty by reference, so the object must not outlive the fixture.
    TSplitReply(const PseudoTerminal& pty, std::chrono::milliseconds secondAfter)
        : pty_(pty), secondAfter_(secondAfter) {}
    // Joins the sender thread so it cannot run against a destroyed object.
    ~TSplitReply() override {
        if (device_.joinable()) {
            device_.join();
        }
    }
    // Bound as the command's before-event: five bytes are queued at once, and the rest follow from
    // a thread after secondAfter_.
    void Start(TObject*) {
        pty_.Send({1, 2, 3, 4, 5});
        device_ = std::thread([this] {
            std::this_thread::sleep_for(secondAfter_);
            pty_.Send({6, 7, 8});
        });
    }

private:
    const PseudoTerminal& pty_;
    std::chrono::milliseconds secondAfter_;
    std::thread device_;
};

TEST_F(SerialPort, AReadCollectsBytesOverSeveralAttempts) {
    // With these numbers the first attempt ends at 516 ms and the second at 516 + 506 = 1022 ms.
    port_->SetTimeout(2000); // attempts of 2·8 + 500 ms, then 2·3 + 500 ms
    Open();
    // 769 ms lands 253 ms after the first attempt ended, about halfway through the second, so the
    // read needs exactly two attempts.
    TSplitReply device(pty_, std::chrono::milliseconds(516 + 253));
    TIOPacket packet;
    Command(iocRead, {}, 8, packet, TNotifyEvent::Bind<&TSplitReply::Start>(&device));
    EXPECT_EQ(packet.BytesReceived, 8u);
    EXPECT_EQ(packet.ReadAttempts, 2u);
    EXPECT_EQ(packet.ReadResult, iorOK);
    EXPECT_EQ(packet.ReadBuffer, (BYTES{1, 2, 3, 4, 5, 6, 7, 8}));
    // Gives queued main-thread events time to run, so a wrongly raised read error would be counted
    // before the check.
    ServeFor(20);
    EXPECT_EQ(errors_.reading.load(), 0);
}

TEST_F(SerialPort, ASilentDeviceCostsEveryAttemptAndOneErrorEvent) {
    Open();
    TIOPacket packet;
    // Runs on a worker thread so the error event must be handed to the main thread rather than
    // raised directly.
    auto polling = std::async(std::launch::async, [&] { return Command(iocRead, {}, 8, packet); });
    ASSERT_EQ(polling.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(polling.get(), 1u);
    EXPECT_EQ(packet.BytesReceived, 0u);
    EXPECT_EQ(packet.ReadAttempts, 3u);
    EXPECT_EQ(packet.ReadResult, iorTimeOut);
    // The timeout event only arrives once the main thread serves queued work.
    ASSERT_TRUE(ServeUntil([&] { return errors_.reading.load() == 1; }));
    // Extra serving proves no second event follows the first.
    ServeFor(30);
    EXPECT_EQ(errors_.reading.load(), 1);
    EXPECT_EQ(errors_.lastError.load(), iorTimeOut);
    EXPECT_FALSE(errors_.offMainThread.load());
}

TEST_F(SerialPort, NoReadRetriesMeansNoReadAtAll) {
    port_->SetReadRetries(0);
    Open();
    pty_.Send({1, 2, 3, 4, 5, 6, 7, 8});
    // Waits until all eight bytes are readable on the port's side, so a zero-byte result can only
    // mean no read was attempted.
    ASSERT_TRUE(ServeUntil([&] {
        int waiting = 0;
        return ::ioctl(pty_.Slave(), FIONREAD, &waiting) == 0 && waiting == 8;
    }));
    TIOPacket packet;
    Command(iocRead, {}, 8, packet);
    EXPECT_EQ(packet.ReadAttempts, 0u);
    EXPECT_EQ(packet.BytesReceived, 0u);
    EXPECT_EQ(packet.ReadResult, iorTimeOut);
    // Called on the main thread here, so the event has already run when Command returns.
    EXPECT_EQ(errors_.reading.load(), 1); // raised on the main thread before the command returned
}

TEST_F(SerialPort, WriteThenReadPausesBetweenTheHalves) {
    port_->SetWriteReadDelay(100);
    port_->SetTimeout(1000);
    Open();
    const BYTES request{0x01, 0x03, 0x00, 0x08, 0x00, 0x01, 0x05, 0xC8};
    const BYTES reply{0x01, 0x03, 0x02, 0x00, 0x04};
    // Plays the device: takes exactly the 8-byte request, then replies.
    auto device = std::async(std::launch::async, [&] {
        const BYTES received = pty_.Receive(request.size());
        pty_.Send(reply);
        return received;
    });
    TIOPacket packet;
    const auto start = std::chrono::steady_clock::now();
    Command(iocWriteRead, request, static_cast<std::uint32_t>(reply.size()), packet);
    // The total time covers at least the 100 ms pause between writing and reading.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_EQ(device.get(), request);
    EXPECT_EQ(packet.WriteResult, iorOK);
    EXPECT_EQ(packet.BytesWritten, request.size());
    EXPECT_EQ(packet.ReadResult, iorOK);
    EXPECT_EQ(packet.ReadBuffer, reply);
    // The counters track bytes moved: the 8 written and the 5 received.
    EXPECT_EQ(port_->TXBytes(), 8);
    EXPECT_EQ(port_->RXBytes(), 5);
}

TEST_F(SerialPort, AWriteThePeerDoesNotTakeTimesOutAndTheReadStillRuns) {
    Open();
    // One mebibyte with no reader, so the write stalls and times out part way.
    const BYTES flood(1 << 20, 0x55); // far more than a pseudo-terminal buffers
    TIOPacket packet;
    Command(iocWriteRead, flood, 4, packet);
    EXPECT_EQ(packet.WriteResult, iorTimeOut);
    EXPECT_LT(packet.BytesWritten, flood.size());
    EXPECT_EQ(packet.ReadResult, iorTimeOut);
    // A failed write does not stop the read half; it still uses all three attempts, and each half
    // raises one event.
    EXPECT_EQ(packet.ReadAttempts, 3u);
    EXPECT_EQ(errors_.writing.load(), 1);
    EXPECT_EQ(errors_.reading.load(), 1);
    // TXBytes counts only what actually went out, not the size asked for.
    EXPECT_EQ(port_->TXBytes(), packet.BytesWritten);
}

TEST_F(SerialPort, ABufferShorterThanBytesToWriteIsNotOverrun) {
    port_->SetClearBuffersOnCommErrors(false); // a purge would drop what the device got
    Open();
    const BYTES request{1, 2, 3};
    TIOPacket packet;
    // Asks for 100 bytes with a 3-byte buffer; only the 3 present are written, and the shortfall
    // shows up as a timeout.
    port_->ExecuteIOCommand(iocWrite, 100, request, 0, 0, 0, &packet, {}, {});
    EXPECT_EQ(packet.BytesWritten, 3u);
    EXPECT_EQ(packet.WriteResult, iorTimeOut); // not everything asked for went out
    EXPECT_EQ(pty_.Receive(3), request);
}

// Returns the calling thread's user plus system CPU time in milliseconds; RUSAGE_THREAD makes it
// Linux-only.
double ThreadCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
           usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
}

TEST_F(SerialPort, AVanishedDeviceTimesOutWithoutSpinning) {
    Open();
    // Cuts off the device side before the command starts.
    pty_.Vanish();
    TIOPacket packet;
    // Measured on one worker thread so the CPU time belongs to the command alone.
    auto polling = std::async(std::launch::async, [&] {
        const double cpuBefore = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        Command(iocWriteRead, {1, 2, 3, 4, 5, 6, 7, 8}, 8, packet);
        const std::chrono::duration<double, std::milli> wall =
            std::chrono::steady_clock::now() - start;
        return std::make_pair(ThreadCpuMs() - cpuBefore, wall.count());
    });
    ASSERT_EQ(polling.wait_for(10s), std::future_status::ready);
    const auto [cpuMs, wallMs] = polling.get();
    // A wait that spins would burn CPU close to its wall time; using less than half shows the
    // timeouts block instead.
    EXPECT_LT(cpuMs, wallMs / 2) << "the command kept the processor busy";
    EXPECT_EQ(packet.WriteResult, iorTimeOut);
    EXPECT_EQ(packet.ReadResult, iorTimeOut);
    EXPECT_EQ(packet.ReadAttempts, 3u);
    EXPECT_TRUE(ServeUntil([&] { return errors_.reading == 1 && errors_.writing == 1; }));

    // The port can still be closed after the device is gone.
    port_->SetActive(false);
    EXPECT_FALSE(port_->Active());
}

TEST_F(SerialPort, ADeviceVanishingDuringAReadEndsIt) {
    port_->SetTimeout(1000);
    Open();
    TIOPacket packet;
    auto polling = std::async(std::launch::async, [&] { return Command(iocRead, {}, 8, packet); });
    // Gives the read time to start waiting before the device disappears.
    std::this_thread::sleep_for(50ms);
    pty_.Vanish();
    ASSERT_EQ(polling.wait_for(20s), std::future_status::ready);
    // The device's loss ends the read with a timeout, and no data.
    EXPECT_NE(polling.get(), 0u);
    EXPECT_EQ(packet.ReadResult, iorTimeOut);
    EXPECT_EQ(packet.BytesReceived, 0u);
    // Destroying the port after that loss must not hang or fail.
    port_.reset(); // destroying the port afterwards works
}

} // namespace
} // namespace korvinta
