/*
 * Checks the dialog for the controller's switching period and limiting temperature (TForm4)
 * against a FakeMainWindowLink. Each case sets the fake's switchingPeriodTag and
 * limitingTemperatureTag, calls Open() to build a fresh dialog from them, and drives its widgets,
 * which are found by object name. The cases then check what the fields show, whether "BApply" is
 * enabled, which register writes the fake recorded in `posted`, and how the dialog closed. The
 * period is entered as an hours spin box plus a minute list and written as a total in minutes.
 */
#include "gui/ParamDialog.h"

#include "app/ModBusThread.h"
#include "app/ParamChoice.h"
#include "gui/DialogTestSupport.h"
#include "gui/FakeMainWindowLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <optional>

namespace korvinta::test {
namespace {

// Builds a write-register message in the form the fake link records it. In the cases, register 14
// gets the period in minutes (23 h 50 → 1430) and register 10 gets the limit.
TThreadMessage Write(std::uintptr_t reg, std::intptr_t value) {
    return {TModBusThread::WriteRegisterMessage, reg, value};
}

class ParamDialogTest : public testing::Test {
public:
    // emplace destroys any earlier dialog before it constructs the new one, so each loop iteration
    // starts from the tags the link holds at that moment.
    void Open() {
        dialog_.emplace(link_, nullptr);
        ShowActive(*dialog_);
    }
    // These lookups run on every call, so each one finds the widget of the dialog that Open()
    // built most recently.
    QSpinBox* Hours() { return Find<QSpinBox>(*dialog_, "SEHours"); }
    QComboBox* Mins() { return Find<QComboBox>(*dialog_, "CBMins"); }
    QSpinBox* Limit() { return Find<QSpinBox>(*dialog_, "SELimitingTemperature"); }
    QPushButton* Button(const char* name) { return Find<QPushButton>(*dialog_, name); }

    FakeMainWindowLink link_;
    // Declared after link_, so it is destroyed first and the link it was built over outlives it.
    std::optional<TForm4> dialog_;
};

TEST_F(ParamDialogTest, OpensWithTheControllersValues) {
    struct Case {
        int period;
        int limit;
        int hours;
        const char* minutes;
        int shownLimit;
    } cases[] = {
        {150, 25, 2, "30", 25},   {1430, 40, 23, "50", 40}, {30, 20, 0, "30", 20},
        {35, 20, 0, "00", 20},    {60, 18, 1, "00", 20},    {0, 45, 0, "00", 40},
        {1500, 30, 23, "00", 30},
    };
    // Worked cases: 150 min opens as 2 h and "30", and 1430 min opens as 23 h and "50". 35 min,
    // which no minute item matches, opens with "00". A stored limit of 18 opens as 20 and 45 opens
    // as 40. 1500 min opens as 23 h "00".
    for (const auto& c : cases) {
        link_.switchingPeriodTag = c.period;
        link_.limitingTemperatureTag = c.limit;
        Open();
        EXPECT_EQ(Hours()->value(), c.hours) << c.period;
        EXPECT_EQ(Mins()->currentText(), c.minutes) << c.period;
        EXPECT_EQ(Limit()->value(), c.shownLimit) << c.limit;
        // Filling the fields at open must not count as a change.
        EXPECT_FALSE(Button("BApply")->isEnabled()) << c.period;
    }
}

TEST_F(ParamDialogTest, TheMinuteListHoldsTheMinuteItems) {
    Open();
    ASSERT_EQ(Mins()->count(), int(MinuteItems.size()));
    for (int item = 0; item < Mins()->count(); ++item) {
        EXPECT_EQ(Mins()->itemText(item).toStdString(), MinuteItems[item]);
    }
}

TEST_F(ParamDialogTest, AnyChangeEnablesApply) {
    struct Case {
        const char* what;
        std::function<void(ParamDialogTest&)> change;
    } cases[] = {
        {"hours", [](ParamDialogTest& t) { t.Hours()->stepUp(); }},
        {"minutes", [](ParamDialogTest& t) { t.Mins()->setCurrentIndex(4); }},
        {"limit", [](ParamDialogTest& t) { t.Limit()->stepDown(); }},
    };
    for (const auto& c : cases) {
        Open();
        c.change(*this);
        EXPECT_TRUE(Button("BApply")->isEnabled()) << c.what;
    }
}

TEST_F(ParamDialogTest, TheResetBoxesCannotBeTicked) {
    Open();
    // The boxes CBTime1 to CBTime9 must stay disabled and unticked after a click, and the click
    // must not enable "BApply".
    for (int n = 1; n <= 9; ++n) {
        const std::string name = "CBTime" + std::to_string(n);
        QCheckBox* box = Find<QCheckBox>(*dialog_, name.c_str());
        ClickMark(box);
        EXPECT_FALSE(box->isEnabled()) << name;
        EXPECT_FALSE(box->isChecked()) << name;
    }
    EXPECT_FALSE(Button("BApply")->isEnabled());
}

TEST_F(ParamDialogTest, LeavingThePeriodKeepsTenMinutesAtLeast) {
    struct Case {
        int hours;
        int minutesItem;
        const char* leaving; // the field the focus leaves
        const char* kept;
    } cases[] = {
        {0, 0, "SEHours", "10"},
        {0, 0, "CBMins", "10"},
        {1, 0, "SEHours", "00"},
        {0, 3, "CBMins", "30"},
    };
    for (const auto& c : cases) {
        link_.switchingPeriodTag = 120;
        Open();
        // Focus is put in the edited field first, so that moving it to the limit at the end makes
        // the dialog check the period.
        Find<QWidget>(*dialog_, c.leaving)->setFocus();
        Hours()->setValue(c.hours);
        Mins()->setCurrentIndex(c.minutesItem);
        // The setters alone do not correct the period, because the correction waits for focus to
        // leave. 0 h "00" then becomes "10" whichever field was left, while 1 h "00" and 0 h "30"
        // stay as they are.
        EXPECT_EQ(Mins()->currentIndex(), c.minutesItem) << "not before leaving";
        Limit()->setFocus();
        EXPECT_EQ(Mins()->currentText(), c.kept) << c.hours << " h, left " << c.leaving;
    }
}

TEST_F(ParamDialogTest, EveryApplyWritesThePeriodThenTheLimit) {
    struct Case {
        const char* what;
        std::function<void(ParamDialogTest&)> act;
        std::vector<TThreadMessage> posted;
        bool open;
        int result;
    } cases[] = {
        {"OK without a change",
         [](ParamDialogTest& t) { QTest::mouseClick(t.Button("BOK"), Qt::LeftButton); },
         {Write(14, 150), Write(10, 25)},
         false,
         QDialog::Accepted},
        {"Enter",
         [](ParamDialogTest&) { PressKey(Qt::Key_Return); },
         {Write(14, 150), Write(10, 25)},
         false,
         QDialog::Accepted},
        {"23 h 50 min and 40 °C",
         [](ParamDialogTest& t) {
             t.Hours()->setValue(23);
             t.Mins()->setCurrentIndex(5);
             t.Limit()->setValue(40);
             QTest::mouseClick(t.Button("BApply"), Qt::LeftButton);
         },
         {Write(14, 1430), Write(10, 40)},
         true,
         0},
        {"0 h 00 confirmed in the field",
         [](ParamDialogTest& t) {
             t.Hours()->setFocus();
             t.Hours()->setValue(0);
             t.Mins()->setCurrentIndex(0);
             PressKey(Qt::Key_Return);
         },
         {Write(14, 10), Write(10, 25)},
         false,
         QDialog::Accepted},
        {"apply twice, then cancel",
         [](ParamDialogTest& t) {
             t.Limit()->setValue(30);
             QTest::mouseClick(t.Button("BApply"), Qt::LeftButton);
             t.Mins()->setCurrentIndex(2);
             QTest::mouseClick(t.Button("BApply"), Qt::LeftButton);
             QTest::mouseClick(t.Button("BCancel"), Qt::LeftButton);
         },
         {Write(14, 150), Write(10, 30), Write(14, 140), Write(10, 30)},
         false,
         QDialog::Rejected},
        {"cancel",
         [](ParamDialogTest&) { PressKey(Qt::Key_Escape); },
         {},
         false,
         QDialog::Rejected},
    };
    // Each case opens at 150 min and 25 °C, so "OK" or Enter without a change still writes 150 and
    // 25. Escape writes nothing, and "Отмена" does not undo earlier applies: the second apply in
    // that case writes 2 h 20 = 140.
    for (const auto& c : cases) {
        // The fake is reset by assignment rather than replaced, so `posted` starts empty for each
        // case and any reference held to link_ stays valid.
        link_ = FakeMainWindowLink();
        link_.switchingPeriodTag = 150;
        link_.limitingTemperatureTag = 25;
        Open();
        c.act(*this);
        EXPECT_EQ(link_.posted, c.posted) << c.what;
        EXPECT_EQ(dialog_->isVisible(), c.open) << c.what;
        if (!c.open) {
            EXPECT_EQ(dialog_->result(), c.result) << c.what;
        } else {
            // A dialog that stays open after an apply has nothing left to apply, so "BApply" must
            // be disabled again.
            EXPECT_FALSE(Button("BApply")->isEnabled()) << c.what;
        }
    }
}

TEST_F(ParamDialogTest, KeyboardOrderAndCaptions) {
    Open();
    Limit()->stepUp(); // enables "Применить"
    // The tab chain starts at the hours field and has to end with "BApply". The button is enabled
    // first by the change just made.
    EXPECT_EQ(TabOrder(Hours()), QStringList({"SEHours", "CBMins", "SELimitingTemperature", "BOK",
                                              "BCancel", "BApply"}));
    EXPECT_EQ(BuddyOf(*dialog_, Hours()), "LabelSwitchingPeriod");
    EXPECT_EQ(BuddyOf(*dialog_, Mins()), "LabelMins");
    EXPECT_EQ(BuddyOf(*dialog_, Limit()), "LabelLimitingTemperature");
    EXPECT_TRUE(Button("BOK")->isDefault());
}

} // namespace
} // namespace korvinta::test
