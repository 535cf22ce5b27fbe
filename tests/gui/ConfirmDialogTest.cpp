/*
 * Checks the confirmation dialog for resetting the air conditioners' running time: its title, two
 * text lines, picture and buttons. It also checks which answers accept it. Отмена is the default
 * button, so Enter and Escape both reject the dialog, and only a click on Да, or Tab followed by
 * Enter, accepts it.
 */
#include "gui/ConfirmDialog.h"

#include "gui/DialogTestSupport.h"

#include <QPushButton>

#include <functional>
#include <optional>

namespace korvinta::test {
namespace {

TEST(ConfirmDialog, ShowsTheQuestionWithAPicture) {
    TForm5 dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Внимание");
    EXPECT_EQ(Find<QLabel>(dialog, "Label1")->text(), "Вы действительно хотите сбросить");
    EXPECT_EQ(Find<QLabel>(dialog, "Label2")->text(), "время наработки кондиционеров?");
    EXPECT_FALSE(Find<QLabel>(dialog, "Image1")->pixmap().isNull());
    EXPECT_EQ(Find<QPushButton>(dialog, "BYes")->text(), "Да");
    EXPECT_EQ(Find<QPushButton>(dialog, "BCancel")->text(), "Отмена");
    // Because Отмена is the default button, a plain Enter rejects the dialog.
    EXPECT_TRUE(Find<QPushButton>(dialog, "BCancel")->isDefault());
}

TEST(ConfirmDialog, OnlyYesGoesAhead) {
    struct Case {
        const char* what;
        std::function<void(TForm5&)> answer;
        int result;
    } cases[] = {
        {"Да", [](TForm5& d) { QTest::mouseClick(Find<QPushButton>(d, "BYes"), Qt::LeftButton); },
         QDialog::Accepted},
        {"Отмена",
         [](TForm5& d) { QTest::mouseClick(Find<QPushButton>(d, "BCancel"), Qt::LeftButton); },
         QDialog::Rejected},
        {"Enter", [](TForm5&) { PressKey(Qt::Key_Return); }, QDialog::Rejected},
        {"Escape", [](TForm5&) { PressKey(Qt::Key_Escape); }, QDialog::Rejected},
        {"Tab, then Enter",
         [](TForm5&) {
             // With Enter then pressing the focused button, Tab followed by Enter accepts the
             // dialog.
             PressKey(Qt::Key_Tab);
             PressKey(Qt::Key_Return);
         },
         QDialog::Accepted},
    };
    for (const auto& c : cases) {
        // A fresh dialog for each case, built in place and destroyed at the end of the iteration,
        // so no case sees another's state.
        std::optional<TForm5> dialog(std::in_place, nullptr);
        ShowActive(*dialog);
        c.answer(*dialog);
        // Every answer, accepting or not, closes the dialog.
        EXPECT_FALSE(dialog->isVisible()) << c.what;
        EXPECT_EQ(dialog->result(), c.result) << c.what;
    }
}

} // namespace
} // namespace korvinta::test
