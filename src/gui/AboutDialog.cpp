/*
 * Builds the modal About dialog: a logo, the version, and a link to the documentation that
 * DocumentationAddress picks. Clicking the link opens that address through QDesktopServices, and
 * both the button and Escape close the dialog by accepting it.
 */
#include "gui/AboutDialog.h"

#include "gui/BuildInfo.h"
#include "gui/DialogSupport.h"
#include "ui_AboutDialog.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace korvinta {

namespace {

constexpr int LogoSize = 64;

} // namespace

QUrl DocumentationAddress() {
    const QString installed = QStringLiteral(KORVINTA_INSTALLED_README);
    const QString source = QStringLiteral(KORVINTA_SOURCE_README);
    // The installed file wins unless only the source copy exists. When neither exists, the
    // installed path is still returned.
    return QUrl::fromLocalFile(
        !QFileInfo::exists(installed) && QFileInfo::exists(source) ? source : installed);
}

TForm2::TForm2(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TForm2>()), address_(DocumentationAddress()) {
    ui_->setupUi(this);
    ShowPicture(*ui_->Image1, QStringLiteral(":/dialogs/korvinta.svg"), LogoSize);
    ui_->Label2->setText(QStringLiteral("Версия ") + QStringLiteral(KORVINTA_VERSION));
    // Escaped so that characters in the path cannot break the HTML. The same text fills both the
    // href and the caption.
    const QString caption = address_.toString().toHtmlEscaped();
    ui_->Label3->setText(
        QStringLiteral("<a href=\"%1\" style=\"color: #0000ff; text-decoration: underline\">%1</a>")
            .arg(caption));
    // The stored address_ is opened, not the link text passed with the signal.
    connect(ui_->Label3, &QLabel::linkActivated, this, [this] { Label3Click(); });
    connect(ui_->BOK, &QPushButton::clicked, this, &QDialog::accept);
    ui_->BOK->setFocus();
    FixDialogSize(*this);
}

TForm2::~TForm2() = default;

void TForm2::reject() {
    accept(); // "OK" is the only answer, also for Escape
}

void TForm2::Label3Click() {
    QDesktopServices::openUrl(address_); // a viewer that does not open is not reported
}

} // namespace korvinta
