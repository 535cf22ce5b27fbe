/*
 * Tests AlarmBanner, driven only through ShowAlarm: a list of causes is shown joined by "; " and
 * an empty list hides the banner. Passing an acknowledgement time turns it from red with an
 * acknowledge button to a light look whose text is prefixed with the local time, while a call
 * without a time makes it unacknowledged and red again. The accessible interface reports an alert
 * whose name is the banner text with a prefix. Each test runs its steps in order on one banner, so
 * every step checks a change from the step before.
 */
#include "gui/AlarmBanner.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDateTime>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace korvinta {
namespace {

TEST(AlarmBanner, ShowsTheCausesAndHidesWithoutThem) {
    struct Step {
        std::vector<std::string> Causes;
        bool Visible;
        QString Text;
    };
    // The empty step sits between two alarms, so the banner must hide and then show again.
    const Step steps[] = {
        {{"Авария: кондиционер 2"}, true, "Авария: кондиционер 2"},
        {{"Авария: кондиционер 2", "Превышение предельной температуры: 42 °C"},
         true,
         "Авария: кондиционер 2; Превышение предельной температуры: 42 °C"},
        {{}, false, ""},
        {{"Превышение предельной температуры: 42 °C"},
         true,
         "Превышение предельной температуры: 42 °C"},
    };
    QWidget window;
    // The window, as parent, owns and deletes the banner.
    auto* banner = new AlarmBanner(&window);
    // The window is shown so that isVisible reflects only whether the banner itself is shown.
    window.show();
    EXPECT_FALSE(banner->isVisible()) << "hidden until an alarm";
    // The banner is found by its object name, as the acknowledgement sound test looks it up.
    EXPECT_EQ(window.findChild<AlarmBanner*>("AlarmBanner"), banner);
    for (const auto& step : steps) {
        banner->ShowAlarm(step.Causes);
        EXPECT_EQ(banner->isVisible(), step.Visible) << step.Text.toStdString();
        EXPECT_EQ(banner->Text(), step.Text);
    }
}

// grab renders the banner to an image; the pixel at (1, 1) sits inside the corner and samples the
// background, not the text.
QColor CornerColour(AlarmBanner* banner) {
    return banner->grab().toImage().pixelColor(1, 1);
}

TEST(AlarmBanner, RedWithTheButtonUntilAcknowledgedThenCalm) {
    QWidget window;
    auto* banner = new AlarmBanner(&window);
    window.show();
    auto* button = banner->findChild<QPushButton*>("BAcknowledge");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Квитировать");
    QSignalSpy clicked(banner, &AlarmBanner::AcknowledgeClicked);
    banner->ShowAlarm({"Авария: кондиционер 1"});
    QColor corner = CornerColour(banner);
    EXPECT_GT(corner.red(), 150);
    EXPECT_LT(corner.green(), 80);
    EXPECT_LT(corner.blue(), 80);
    EXPECT_TRUE(button->isVisible());
    button->click();
    EXPECT_EQ(clicked.count(), 1);

    // Acknowledged at 10:15 local time: light, no button, the time named.
    const QDateTime at(QDate(2026, 12, 16), QTime(10, 15, 42));
    // The second argument is the acknowledgement time in seconds since the epoch; 10:15:42 local
    // time is shown as "10:15", without seconds.
    banner->ShowAlarm({"Авария: кондиционер 1"}, at.toSecsSinceEpoch());
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->Acknowledged());
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(banner->Text(), "Квитировано 10:15 — Авария: кондиционер 1");
    corner = CornerColour(banner);
    EXPECT_GT(corner.lightness(), 200) << corner.name().toStdString();

    // A new cause: red again, with its button.
    banner->ShowAlarm({"Авария: кондиционер 1", "Авария: кондиционер 3"});
    EXPECT_FALSE(banner->Acknowledged());
    EXPECT_TRUE(button->isVisible());
    EXPECT_GT(CornerColour(banner).red(), 150);
    EXPECT_LT(CornerColour(banner).green(), 80);
}

// What a screen reader reads: an alert named by its causes. (That the alert is announced when
// it appears needs a running accessibility bridge, which the test platform does not have.)
TEST(AlarmBanner, ScreenReadersReadAnAlertNamedByItsCauses) {
    QWidget window;
    auto* banner = new AlarmBanner(&window);
    window.show();
    // The interface is not deleted here.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(banner);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::AlertMessage);
    struct Step {
        std::vector<std::string> Causes;
        std::optional<std::time_t> AcknowledgedAt;
        QString Name;
    };
    // 9:05 is shown as "09:05", with two digits for the hour.
    const QDateTime at(QDate(2026, 12, 16), QTime(9, 5));
    const Step steps[] = {
        {{"Авария: кондиционер 2"}, std::nullopt, "Тревога: Авария: кондиционер 2"},
        {{"Авария: кондиционер 2", "Авария: кондиционер 3"},
         std::nullopt,
         "Тревога: Авария: кондиционер 2; Авария: кондиционер 3"},
        {{"Авария: кондиционер 3"},
         at.toSecsSinceEpoch(),
         "Тревога: Квитировано 09:05 — Авария: кондиционер 3"},
        {{}, std::nullopt, ""},
    };
    // The last step, with no causes, must leave an empty name.
    for (const auto& step : steps) {
        banner->ShowAlarm(step.Causes, step.AcknowledgedAt);
        EXPECT_EQ(read->text(QAccessible::Name), step.Name);
    }
}

} // namespace
} // namespace korvinta
