/*
 * Builds the reset confirmation from its window definition, shows the warning picture, connects
 * the two buttons to accept and reject, and then fixes the dialog's size.
 */
#include "gui/ConfirmDialog.h"

#include "gui/DialogSupport.h"
#include "ui_ConfirmDialog.h"

namespace korvinta {

namespace {

constexpr int WarningPictureSize = 48;

} // namespace

TForm5::TForm5(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TForm5>()) {
    ui_->setupUi(this);
    ShowPicture(*ui_->Image1, QStringLiteral(":/dialogs/warning.svg"), WarningPictureSize);
    connect(ui_->BYes, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->BCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui_->BCancel->setFocus(); // Enter must not reset by accident
    // This runs last, after the picture is set, so the fixed size includes the label's pixmap.
    FixDialogSize(*this);
}

TForm5::~TForm5() = default;

} // namespace korvinta
