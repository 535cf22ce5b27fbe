/*
 * Checks the settings dialog TForm3 against a FakeMainWindowLink: communication mode, polling
 * period with its unit, sound mode, alarm sound file and alarm mask boxes. Each case sets
 * link_.settings and calls Open() to build a fresh dialog, then drives widgets found by object
 * name. The cases check the stored settings, the RefreshTimeMessage entries the fake recorded in
 * `posted`, the sound and alarm calls counted by the fake, and whether "BApply" is enabled. Apply
 * writes the settings back to the link and posts a new period only when the link is connected and
 * the period has changed.
 */
#include "gui/SettingsDialog.h"

#include "app/ModBusThread.h"
#include "gui/DialogTestSupport.h"
#include "gui/FakeMainWindowLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>
#include <optional>

namespace korvinta::test {
namespace {

// Index i stands for bit i of AlarmMode. 512 | 1 | 16 ticks CBAlarm1 (bit 0), CBAlarm5 (bit 4) and
// the last box CBAlarm (bit 9).
const char* const AlarmBoxes[] = {"CBAlarm1", "CBAlarm2", "CBAlarm3", "CBAlarm4", "CBAlarm5",
                                  "CBAlarm6", "CBAlarm7", "CBAlarm8", "CBAlarm9", "CBAlarm"};

// The period message carries 0 and then the period in seconds: 2 min is posted as 120.
TThreadMessage PeriodMessage(std::intptr_t seconds) {
    return {TModBusThread::RefreshTimeMessage, 0, seconds};
}

// The dialog over a fake main window, with its widgets at hand.
class SettingsDialogTest : public testing::Test {
public:
    // Re-creating the dialog in the optional makes each case read the settings held by link_ at
    // that moment.
    void Open() {
        dialog_.emplace(link_, nullptr);
        ShowActive(*dialog_);
    }
    QSpinBox* Time() { return Find<QSpinBox>(*dialog_, "SERefreshTime"); }
    QComboBox* Unit() { return Find<QComboBox>(*dialog_, "CBRefreshTimeMeasure"); }
    QPushButton* Button(const char* name) { return Find<QPushButton>(*dialog_, name); }
    QCheckBox* Box(const char* name) { return Find<QCheckBox>(*dialog_, name); }
    // Puts a period into the fields as the operator does, leaving them afterwards.
    void EnterPeriod(int time, int unit) {
        Unit()->setFocus();
        Unit()->setCurrentIndex(unit);
        Time()->setFocus();
        Time()->setValue(time);
        // The unit is set before the time, and the focus finally goes to the sound box, so leaving
        // the fields is what triggers the dialog's check of the period.
        Box("CBSoundMode")->setFocus();
    }

    FakeMainWindowLink link_;
    std::optional<TForm3> dialog_;
};

TEST_F(SettingsDialogTest, OpensWithTheSettingsAndADisabledApply) {
    link_.settings.RefreshTime = 5;
    link_.settings.RefreshTimeMeasure = 1;
    link_.settings.SoundMode = false;
    // This value ticks the first, fifth and last boxes, as the array `ticked` below expects.
    link_.settings.AlarmMode = 512 | 1 | 16;
    link_.settings.AlarmFile = "/opt/korvinta/bin/alarm.wav";
    Open();
    EXPECT_TRUE(Find<QRadioButton>(*dialog_, "RBRTU")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(*dialog_, "RBASCII")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(*dialog_, "RBASCII")->isEnabled());
    EXPECT_EQ(Time()->value(), 5);
    EXPECT_EQ(Unit()->currentText(), "мин");
    EXPECT_FALSE(Box("CBSoundMode")->isChecked());
    // Only the file name is shown, without its folder.
    EXPECT_EQ(Find<QLineEdit>(*dialog_, "EAlarmSound")->text(), "alarm.wav");
    EXPECT_TRUE(Find<QLineEdit>(*dialog_, "EAlarmSound")->isReadOnly());
    EXPECT_FALSE(Button("BitBtn1")->isEnabled());
    const bool ticked[] = {true, false, false, false, true, false, false, false, false, true};
    for (int cause = 0; cause < 10; ++cause) {
        EXPECT_EQ(Box(AlarmBoxes[cause])->isChecked(), ticked[cause]) << AlarmBoxes[cause];
    }
    EXPECT_FALSE(Button("BApply")->isEnabled());
    EXPECT_TRUE(link_.posted.empty());
}

TEST_F(SettingsDialogTest, ShowsTheStoredChoicesOfEveryUnitAndMode) {
    struct Case {
        std::uint8_t communicationMode;
        std::uint32_t refreshTime;
        std::uint8_t measure;
        int shownTime;
        const char* shownUnit;
    } cases[] = {
        {0, 20, 0, 20, "сек"},
        {1, 3, 2, 3, "ч"},
        {0, 150, 1, 100, "мин"},
        {0, 4294967295u, 2, 100, "ч"},
    };
    // Unit indices 0, 1 and 2 show as "сек", "мин" and "ч". Stored times above 100, such as 150 or
    // the largest uint32, open as 100. A CommunicationMode of 1 ticks RBASCII.
    for (const auto& c : cases) {
        link_.settings.CommunicationMode = c.communicationMode;
        link_.settings.RefreshTime = c.refreshTime;
        link_.settings.RefreshTimeMeasure = c.measure;
        Open();
        EXPECT_EQ(Find<QRadioButton>(*dialog_, "RBASCII")->isChecked(), c.communicationMode == 1);
        EXPECT_EQ(Time()->value(), c.shownTime) << c.refreshTime;
        EXPECT_EQ(Unit()->currentText(), c.shownUnit) << c.refreshTime;
        EXPECT_FALSE(Button("BApply")->isEnabled()) << c.refreshTime;
    }
}

TEST_F(SettingsDialogTest, AnyChangeEnablesApply) {
    struct Case {
        const char* what;
        std::function<void(SettingsDialogTest&)> change;
    } cases[] = {
        {"period", [](SettingsDialogTest& t) { t.Time()->stepUp(); }},
        {"unit", [](SettingsDialogTest& t) { t.Unit()->setCurrentIndex(2); }},
        {"sound", [](SettingsDialogTest& t) { ClickMark(t.Box("CBSoundMode")); }},
        {"RTU", [](SettingsDialogTest& t) { ClickMark(Find<QRadioButton>(*t.dialog_, "RBRTU")); }},
    };
    for (const auto& c : cases) {
        link_.settings.CommunicationMode = 1; // so that "RTU" can be chosen
        Open();
        c.change(*this);
        EXPECT_TRUE(Button("BApply")->isEnabled()) << c.what;
    }
    // The dialog is reopened for each box, so each click starts from a disabled "BApply".
    for (const char* box : AlarmBoxes) {
        Open();
        ClickMark(Box(box));
        EXPECT_TRUE(Button("BApply")->isEnabled()) << box;
    }
}

TEST_F(SettingsDialogTest, LeavingThePeriodKeepsTenSecondsAtLeast) {
    struct Case {
        int time;
        int unit;
        int kept;
    } cases[] = {{5, 0, 10}, {9, 0, 10}, {10, 0, 10}, {1, 0, 10}, {5, 1, 5}, {1, 2, 1}};
    for (const auto& c : cases) {
        Open();
        EnterPeriod(c.time, c.unit);
        // Below ten seconds a value is raised when the field is left, so 1, 5 and 9 s become 10
        // and 10 s stays. 5 min and 1 h stay as entered, because the minimum applies only in
        // seconds.
        EXPECT_EQ(Time()->value(), c.kept) << c.time << " in unit " << c.unit;
    }

    // Leaving the unit list counts too: 5 minutes turned into 5 seconds.
    link_.settings.RefreshTime = 5;
    link_.settings.RefreshTimeMeasure = 1;
    Open();
    Unit()->setFocus();
    Unit()->setCurrentIndex(0);
    // Switching the unit alone leaves 5 in place. The check waits for focus to leave the list.
    EXPECT_EQ(Time()->value(), 5) << "not before leaving";
    Button("BOK")->setFocus();
    EXPECT_EQ(Time()->value(), 10);
}

TEST_F(SettingsDialogTest, ApplyTellsThePollingThreadOnlyANewPeriod) {
    struct Case {
        const char* what;
        bool connected;
        std::vector<std::pair<int, int>> applied; // time and unit, applied in turn
        std::vector<TThreadMessage> posted;
        std::uint32_t refreshTime;
        std::uint8_t measure;
    } cases[] = {
        {"1 min to 2 min", true, {{2, 1}}, {PeriodMessage(120)}, 2, 1},
        {"60 s for 1 min", true, {{60, 0}}, {}, 60, 0},
        {"a new period, then the old one", true, {{2, 1}, {1, 1}}, {PeriodMessage(120)}, 1, 1},
        {"no second apply without a change", true, {{3, 1}, {3, 1}}, {PeriodMessage(180)}, 3, 1},
        {"5 s are sent as 10 s", true, {{5, 0}}, {PeriodMessage(10)}, 10, 0},
        {"disconnected", false, {{2, 2}}, {}, 2, 2},
    };
    // Each case starts at 1 min with a fresh fake. 2 min posts 120. 60 s equals the old period, so
    // it is stored as 60 s but not posted. Going to 2 min and back to 1 min posts only 120. A
    // repeated 3 min posts 180 once. 5 s is raised and posted as 10. A disconnected link stores 2
    // h and posts nothing.
    for (const auto& c : cases) {
        link_ = FakeMainWindowLink();
        link_.settings.RefreshTime = 1;
        link_.settings.RefreshTimeMeasure = 1;
        link_.connected = c.connected;
        Open();
        for (const auto& [time, unit] : c.applied) {
            Unit()->setCurrentIndex(unit);
            Time()->setValue(time);
            QTest::mouseClick(Button("BApply"), Qt::LeftButton);
            // Each apply has to disable the button until the next change, so a repeated click on
            // unchanged fields does nothing.
            EXPECT_FALSE(Button("BApply")->isEnabled()) << c.what;
        }
        EXPECT_EQ(link_.posted, c.posted) << c.what;
        EXPECT_EQ(link_.settings.RefreshTime, c.refreshTime) << c.what;
        EXPECT_EQ(link_.settings.RefreshTimeMeasure, c.measure) << c.what;
        EXPECT_EQ(Time()->value(), int(c.refreshTime)) << c.what;
        EXPECT_TRUE(dialog_->isVisible()) << c.what;
    }
}

TEST_F(SettingsDialogTest, TheAlarmBoxesMakeTheMask) {
    struct Case {
        const char* what;
        std::vector<const char*> ticked;
        std::uint16_t alarmMode;
    } cases[] = {
        {"none", {}, 0},
        {"only the limit temperature", {"CBAlarm"}, 512},
        {"air conditioners 1 and 9", {"CBAlarm1", "CBAlarm9"}, 257},
        {"all", {std::begin(AlarmBoxes), std::end(AlarmBoxes)}, 1023},
    };
    for (const auto& c : cases) {
        link_.settings.AlarmMode = 15;
        Open();
        for (const char* box : AlarmBoxes) {
            // The boxes ticked by the stored mask 15 are cleared first, so the mask that results
            // comes from the case's boxes alone. CBAlarm1 and CBAlarm9 give 1 + 256 = 257, and all
            // ten give 1023.
            Box(box)->setChecked(false);
        }
        for (const char* box : c.ticked) {
            Box(box)->setChecked(true);
        }
        // Apply is enabled by the tick changes just made.
        QTest::mouseClick(Button("BApply"), Qt::LeftButton);
        EXPECT_EQ(link_.settings.AlarmMode, c.alarmMode) << c.what;
    }
}

TEST_F(SettingsDialogTest, OKAppliesAndClosesCancelKeepsWhatWasApplied) {
    struct Case {
        const char* what;
        std::function<void(SettingsDialogTest&)> close;
        int result;
        bool soundMode;
    } cases[] = {
        {"OK", [](SettingsDialogTest& t) { QTest::mouseClick(t.Button("BOK"), Qt::LeftButton); },
         QDialog::Accepted, false},
        {"Enter", [](SettingsDialogTest&) { PressKey(Qt::Key_Return); }, QDialog::Accepted, false},
        {"Cancel",
         [](SettingsDialogTest& t) { QTest::mouseClick(t.Button("BCancel"), Qt::LeftButton); },
         QDialog::Rejected, true},
        {"Escape", [](SettingsDialogTest&) { PressKey(Qt::Key_Escape); }, QDialog::Rejected, true},
    };
    for (const auto& c : cases) {
        link_ = FakeMainWindowLink();
        link_.settings.SoundMode = true;
        Open();
        Box("CBSoundMode")->setChecked(false);
        Box("CBAlarm1")->setFocus(); // Enter on a check box goes to the default button
        c.close(*this);
        EXPECT_FALSE(dialog_->isVisible()) << c.what;
        EXPECT_EQ(dialog_->result(), c.result) << c.what;
        EXPECT_EQ(link_.settings.SoundMode, c.soundMode) << c.what;
        const bool applied = c.result == QDialog::Accepted;
        // An accepting close applies once: the sound state is shown once and the alarm is played
        // once with the value 1. A rejecting close keeps SoundMode true and calls neither.
        EXPECT_EQ(link_.soundStateShown, applied ? 1 : 0) << c.what;
        EXPECT_EQ(link_.alarmsPlayed,
                  applied ? std::vector<std::uint8_t>{1} : std::vector<std::uint8_t>{})
            << c.what;
    }

    // "Отмена" after "Применить" leaves what was applied.
    link_ = FakeMainWindowLink();
    Open();
    Box("CBSoundMode")->setChecked(false);
    QTest::mouseClick(Button("BApply"), Qt::LeftButton);
    QTest::mouseClick(Button("BCancel"), Qt::LeftButton);
    // Cancel does not undo what "Применить" already wrote or played.
    EXPECT_FALSE(link_.settings.SoundMode);
    EXPECT_EQ(link_.alarmsPlayed, std::vector<std::uint8_t>{1});
}

TEST_F(SettingsDialogTest, ALargeStoredPeriodIsAppliedAsTheFieldShowsIt) {
    link_.settings.RefreshTime = 150;
    link_.settings.RefreshTimeMeasure = 1;
    Open();
    // Flipping the sound box is only there to enable "BApply". The period, stored as 150 min and
    // shown as 100, is applied as shown: 100 min is stored and posted as 100 × 60 = 6000 s.
    Box("CBSoundMode")->setChecked(!Box("CBSoundMode")->isChecked());
    QTest::mouseClick(Button("BApply"), Qt::LeftButton);
    EXPECT_EQ(link_.settings.RefreshTime, 100u);
    EXPECT_EQ(link_.posted, std::vector<TThreadMessage>{PeriodMessage(6000)});
}

TEST_F(SettingsDialogTest, KeyboardOrderAndCaptions) {
    Open();
    Time()->stepUp(); // enables "Применить"
    // The chain runs from RBRTU through every alarm box to the three buttons.
    EXPECT_EQ(
        TabOrder(Find<QWidget>(*dialog_, "RBRTU")),
        QStringList({"RBRTU", "SERefreshTime", "CBRefreshTimeMeasure", "CBSoundMode", "EAlarmSound",
                     "CBAlarm1", "CBAlarm2", "CBAlarm3", "CBAlarm4", "CBAlarm5", "CBAlarm6",
                     "CBAlarm7", "CBAlarm8", "CBAlarm9", "CBAlarm", "BOK", "BCancel", "BApply"}));
    EXPECT_EQ(BuddyOf(*dialog_, Time()), "LabelRefreshTime");
    EXPECT_EQ(BuddyOf(*dialog_, Find<QWidget>(*dialog_, "EAlarmSound")), "LabelAlarmSound");
    EXPECT_EQ(BuddyOf(*dialog_, Find<QWidget>(*dialog_, "RBRTU")), "LabelCommunicationMode");
    EXPECT_TRUE(Button("BOK")->isDefault());
}

} // namespace
} // namespace korvinta::test
