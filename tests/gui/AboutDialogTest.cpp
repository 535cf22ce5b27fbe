/*
 * Tests the about dialog TForm2: its labels, a link label styled as a hyperlink to
 * DocumentationAddress, that the address is an existing local README.md, that clicking or pressing
 * Enter on the link opens it, and that every way of closing the dialog accepts it. UrlRecorder
 * takes over QDesktopServices' handler for file URLs, so an opened address is recorded instead of
 * being launched in a real viewer.
 */
#include "gui/AboutDialog.h"

#include "gui/DialogTestSupport.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPushButton>

#include <functional>
#include <optional>

namespace korvinta::test {
namespace {

// Stands in for the desktop's viewer of file addresses.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Open is found by name as a slot, so it must stay a slot with that exact name; any file URL
    // opened through QDesktopServices reaches it.
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    // The handler is removed when the recorder goes, so no later test reaches a destroyed object.
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // The URLs in the order they were opened; the link test compares the whole list, so each
    // activation must add exactly one entry.
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened << url; }
};

TEST(AboutDialog, ShowsNameVersionAndTheDocumentation) {
    TForm2 dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "О программе");
    const QLabel* name = Find<QLabel>(dialog, "Label1");
    EXPECT_EQ(name->text(), "Корвинта");
    EXPECT_TRUE(name->font().bold());
    EXPECT_TRUE(name->alignment().testFlag(Qt::AlignHCenter));
    EXPECT_EQ(Find<QLabel>(dialog, "Label2")->text(), "Версия 2.0");
    EXPECT_EQ(Find<QLabel>(dialog, "Label4")->text(), "www:");
    const QLabel* link = Find<QLabel>(dialog, "Label3");
    EXPECT_TRUE(link->text().contains(DocumentationAddress().toString()));
    EXPECT_TRUE(link->text().contains("color: #0000ff"));
    EXPECT_TRUE(link->text().contains("text-decoration: underline"));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(Find<QLabel>(dialog, "Image1")->pixmap().isNull());
}

TEST(AboutDialog, TheDocumentationIsAReadmeThatExists) {
    const QUrl address = DocumentationAddress();
    EXPECT_TRUE(address.isLocalFile());
    EXPECT_EQ(QFileInfo(address.toLocalFile()).fileName(), "README.md");
    EXPECT_TRUE(QFileInfo::exists(address.toLocalFile())) << address.toString().toStdString();
}

TEST(AboutDialog, TheLinkOpensTheDocumentation) {
    const UrlRecorder viewer;
    TForm2 dialog(nullptr);
    ShowActive(dialog);
    QLabel* link = Find<QLabel>(dialog, "Label3");
    // The click lands 5 pixels from the left edge, half way down, so it hits the link text and not
    // empty label space.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, link->height() / 2));
    EXPECT_EQ(viewer.opened, QList<QUrl>{DocumentationAddress()});

    link->setFocus(Qt::TabFocusReason);
    // With the link focused, Enter must activate the link rather than the dialog's default button;
    // the second address is appended.
    PressKey(Qt::Key_Return);
    EXPECT_EQ(viewer.opened, QList<QUrl>({DocumentationAddress(), DocumentationAddress()}));
    EXPECT_TRUE(dialog.isVisible()) << "Enter on the link opens it, not closes the dialog";
}

TEST(AboutDialog, EveryWayOutIsOK) {
    struct Case {
        const char* what;
        std::function<void(TForm2&)> close;
    } cases[] = {
        {"OK", [](TForm2& d) { QTest::mouseClick(Find<QPushButton>(d, "BOK"), Qt::LeftButton); }},
        {"Enter", [](TForm2&) { PressKey(Qt::Key_Return); }},
        {"Escape", [](TForm2&) { PressKey(Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        // Each case gets a new dialog, so one case's closing does not leave the next dialog
        // already closed.
        std::optional<TForm2> dialog(std::in_place, nullptr);
        ShowActive(*dialog);
        c.close(*dialog);
        EXPECT_FALSE(dialog->isVisible()) << c.what;
        // Escape, which normally rejects a QDialog, must give Accepted here too.
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.what;
    }
}

} // namespace
} // namespace korvinta::test

#include "AboutDialogTest.moc"
