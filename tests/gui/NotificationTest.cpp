// The alarm outside the window, against korvinta-sim: the tray's state, and a desktop
// notification through a private session bus with a notification service of the test's own,
// which records the call and answers with a click that brings the window up.
//
// The session bus is connected to once for a whole process, so this is a program of its own.

#include "SimWindowFixture.h"
#include "gui/AlarmTray.h"
#include "gui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;

// The well-known name and object path of the desktop notification service. The test's own service
// registers them on the private bus.
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

// A session bus of the test's own.
class TSessionBus {
public:
    // Runs dbus-daemon in the foreground with the session configuration. The daemon prints its
    // address as the first line of standard output.
    TSessionBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(5000)) {
            failure_ = QStringLiteral("dbus-daemon: ") + daemon_.errorString();
            return;
        }
        // Waits until a whole line is available, or until 10 seconds pass with no more output.
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        // No line came, so the daemon's standard error is kept as the reason. SetUp then fails
        // every test with it.
        if (address_.isEmpty()) {
            failure_ = QStringLiteral("dbus-daemon gave no address: ") +
                       QString::fromUtf8(daemon_.readAllStandardError());
        }
    }
    // Asks the daemon to stop, and kills it if it is still running after 5 seconds.
    ~TSessionBus() {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
    const QString& Failure() const { return failure_; }
    const QString& Address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
    QString failure_;
};

} // namespace

// The notification service: records each Notify and answers with its number.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Notify returns this number for every notification. The test then sends ActionInvoked with it
    // to click "ours", and with Id + 1 to click another program's notification.
    static constexpr uint Id = 7;
    struct TCall {
        QString App;
        uint Replaces;
        QString Summary;
        QString Body;
        QStringList Actions;
        QVariantMap Hints;
    };
    std::vector<TCall> Calls;

public slots:
    // Exported through ExportAllSlots, so this slot answers the Notify method. The icon and
    // timeout arguments are not recorded.
    uint Notify(const QString& app, uint replaces, const QString& /*icon*/, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int /*timeout*/) {
        Calls.push_back({app, replaces, summary, body, actions, hints});
        return Id;
    }
    // Offers actions and body, which lets the notifier attach a default action that a click can
    // invoke.
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};

namespace {

class NotificationTest : public SimWindowTest {
protected:
    // One bus serves the whole suite. The address is exported only if the daemon started.
    static void SetUpTestSuite() {
        bus_ = std::make_unique<TSessionBus>();
        if (bus_->Failure().isEmpty()) {
            // Before the first use of the session bus in this process.
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->Address().toUtf8());
        }
    }
    static void TearDownTestSuite() { bus_.reset(); }

    // Fails each test at once, with the daemon's reason, if the bus did not start and before the
    // window fixture runs.
    void SetUp() override {
        ASSERT_EQ(bus_->Failure().toStdString(), "");
        SimWindowTest::SetUp();
    }

    static std::unique_ptr<TSessionBus> bus_;
};

std::unique_ptr<TSessionBus> NotificationTest::bus_;

TEST_F(NotificationTest, AnAlarmWhileTheWindowIsNotActiveIsNotifiedAndTheClickRaisesIt) {
    // A separate, named connection to the private bus, so the service does not share the
    // application's own session connection.
    QDBusConnection serviceBus =
        QDBusConnection::connectToBus(bus_->Address(), QStringLiteral("notification-service"));
    ASSERT_TRUE(serviceBus.isConnected());
    NotificationService service;
    ASSERT_TRUE(serviceBus.registerObject(Path, &service, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceBus.registerService(Service));

    ASSERT_TRUE(sim_.Start({"--link", Link(), "--speed", "0", "--conditioners", "2", "--set",
                            "4096=1", "--set", "4105=1"}));
    OpenWindow();
    auto* tray = window_->findChild<AlarmTray*>();
    auto* notifier = window_->findChild<DesktopNotifier*>();
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(notifier, nullptr);
    // Before Connect is pressed, the tray shows no link.
    EXPECT_EQ(tray->View().State, tsNoLink);
    // The notifier must reach the bus before an alarm can be sent to it.
    ASSERT_TRUE(ServeUntil([notifier] { return notifier->Connected(); }, 10s));

    // The operator works in another window.
    QWidget other;
    // With another window active, ours is not active when the alarm arrives.
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    Find<QPushButton>("BConnect")->click();
    // Once the link is up with no alarm, the tray is calm and nothing has been notified.
    ASSERT_TRUE(ServeUntil([tray] { return tray->View().State == tsCalm; }, 30s));
    EXPECT_EQ(tray->View().ToolTip, "Корвинта: связь с " + Link() + ", тревог нет");
    EXPECT_TRUE(service.Calls.empty());

    ASSERT_EQ(sim_.Command("set 4105 2"), "ok");
    ASSERT_TRUE(ServeUntil([&] { return !service.Calls.empty(); }, 30s));
    const NotificationService::TCall& call = service.Calls.front();
    EXPECT_EQ(call.App.toStdString(), "Корвинта");
    // 0 means the notification replaces no earlier one. Urgency 2 is the critical level of the
    // notification hints.
    EXPECT_EQ(call.Replaces, 0u);
    EXPECT_EQ(call.Summary.toStdString(), "Тревога СРК");
    EXPECT_EQ(call.Body.toStdString(), "Авария: кондиционер 2");
    EXPECT_TRUE(call.Actions.contains(QStringLiteral("default")));
    EXPECT_EQ(call.Hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_EQ(tray->View().State, tsAlarm);
    EXPECT_EQ(tray->View().ToolTip, "Корвинта: тревога\nАвария: кондиционер 2");
    EXPECT_FALSE(window_->isActiveWindow());

    // Another program's notification clicked: not ours.
    QDBusMessage foreign =
        QDBusMessage::createSignal(Path, Service, QStringLiteral("ActionInvoked"));
    // A click on a notification with a different number must leave the window inactive. The 300 ms
    // wait gives the signal time to arrive.
    foreign << uint(NotificationService::Id + 1) << QStringLiteral("default");
    ASSERT_TRUE(serviceBus.send(foreign));
    QTest::qWait(300);
    EXPECT_FALSE(window_->isActiveWindow());

    // Ours clicked: the window comes up.
    QDBusMessage click = QDBusMessage::createSignal(Path, Service, QStringLiteral("ActionInvoked"));
    click << uint(NotificationService::Id) << QStringLiteral("default");
    ASSERT_TRUE(serviceBus.send(click));
    EXPECT_TRUE(ServeUntil([this] { return window_->isActiveWindow(); }, 10s));

    // Frees the well-known name and the named connection so they do not outlive the test.
    serviceBus.unregisterService(Service);
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
}

} // namespace
} // namespace korvinta::test

#include "NotificationTest.moc"
