/*
 * Shows each of five dialogs over a plain widget that serves as the main window, then compares its
 * title, modality, fixed size and position with the expected values. FakeMainWindowLink supplies
 * the settings and the record of requests that the settings and parameter dialogs are built with.
 * Each dialog is closed before the next is made.
 */
#include "gui/AboutDialog.h"
#include "gui/ConfirmDialog.h"
#include "gui/ControllerSearchDialog.h"
#include "gui/DialogTestSupport.h"
#include "gui/FakeMainWindowLink.h"
#include "gui/ParamDialog.h"
#include "gui/SettingsDialog.h"

#include <functional>
#include <memory>

namespace korvinta::test {
namespace {

// What every dialog of the program does: modal, fixed size (at least the size of its window
// definition), centred on the main window, and titled.
TEST(DialogConventions, ModalFixedAndCentredOnTheMainWindow) {
    FakeMainWindowLink link;
    struct Case {
        const char* title;
        // Builds the dialog with the given parent, so it is placed relative to that widget.
        std::function<std::unique_ptr<QDialog>(QWidget*)> create;
        QSize designed;
    } cases[] = {
        {"Настройки программы",
         [&](QWidget* parent) { return std::make_unique<TForm3>(link, parent); },
         {539, 380}},
        {"Изменение параметров СРК",
         [&](QWidget* parent) { return std::make_unique<TForm4>(link, parent); },
         {489, 291}},
        {"Внимание", [](QWidget* parent) { return std::make_unique<TForm5>(parent); }, {320, 120}},
        {"О программе",
         [](QWidget* parent) { return std::make_unique<TForm2>(parent); },
         {320, 174}},
        // On a port that is not there: nothing is searched.
        {"Поиск СРК",
         [](QWidget* parent) {
             TControllerSearchParams params;
             // A path that does not exist, so the dialog stops at once instead of searching.
             params.PortName = "/nonexistent/ttyNone";
             return std::make_unique<ControllerSearchDialog>(params, parent);
         },
         {400, 150}},
    };
    QWidget mainWindow;
    mainWindow.setGeometry(40, 30, 720, 540); // within the offscreen screen
    mainWindow.show();
    for (const auto& c : cases) {
        const auto dialog = c.create(&mainWindow);
        dialog->show();
        EXPECT_EQ(dialog->windowTitle(), c.title);
        EXPECT_TRUE(dialog->isModal()) << c.title;
        // Equal minimum and maximum sizes mean the user cannot resize the dialog.
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << c.title;
        EXPECT_GE(dialog->width(), c.designed.width()) << c.title;
        EXPECT_GE(dialog->height(), c.designed.height()) << c.title;
        // At most 200 pixels wider than designed, allowing for fonts larger than the design's.
        EXPECT_LE(dialog->width(), c.designed.width() + 200) << c.title;
        const QPoint offset =
            dialog->frameGeometry().center() - mainWindow.frameGeometry().center();
        // A few pixels of difference between the centres are allowed for frame and rounding.
        EXPECT_LE(offset.manhattanLength(), 4) << c.title;
        dialog->close();
    }
}

} // namespace
} // namespace korvinta::test
