/*
 * Runs a controller search from a dialog. The constructor creates and starts the search, and a
 * timer then polls it every ProgressInterval milliseconds on the GUI thread. ShowProgress updates
 * the bar and the speed and address being tried until the search reports it has finished. It then
 * either closes the dialog, after a cancel, or passes the result to ShowEnd. ShowEnd hides the
 * cancel button, shows the close button and, on success, keeps the result and offers the use
 * button. Cancel and the overridden reject follow one rule: while a search runs they only ask it
 * to stop, and the next timer tick that sees it finished closes the dialog.
 */
#include "gui/ControllerSearchDialog.h"

#include "app/LineChoice.h"
#include "app/PortAccessHint.h"
#include "gui/DialogSupport.h"
#include "platform/Exception.h"
#include "ui_ControllerSearchDialog.h"

#include <QPushButton>

namespace korvinta {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

ControllerSearchDialog::ControllerSearchDialog(const TControllerSearchParams& params,
                                               QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ControllerSearchDialog>()) {
    ui_->setupUi(this);
    ui_->SearchPort->setText(QStringLiteral("Порт: %1").arg(Q(params.PortName)));
    ui_->BSearchUse->setVisible(false);
    ui_->BSearchClose->setVisible(false);
    connect(ui_->BSearchCancel, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(ui_->BSearchUse, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->BSearchClose, &QPushButton::clicked, this, &QDialog::reject);
    FixDialogSize(*this);
    try {
        // If creating the search throws, the end state is shown at once as a port failure and no
        // timer starts. search_ then stays empty, so Searching() is false and the buttons simply
        // close.
        search_ = Create<TControllerSearch>(params);
    } catch (const Exception&) {
        TControllerSearchResult missing;
        missing.Outcome = csPortFailed;
        ShowEnd(missing);
        ui_->SearchState->setText(QStringLiteral("Порт не найден: %1").arg(Q(params.PortName)));
        return;
    }
    search_->Start();
    progressTimer_.setInterval(ProgressInterval);
    connect(&progressTimer_, &QTimer::timeout, this, [this] { ShowProgress(); });
    progressTimer_.start();
    // This is called once directly, so the first state appears without waiting for the first timer
    // tick.
    ShowProgress();
}

ControllerSearchDialog::~ControllerSearchDialog() {
    // The timer is stopped first, so no tick reaches a search that is being destroyed.
    progressTimer_.stop();
    search_.reset(); // ends after the try under way
}

bool ControllerSearchDialog::Searching() const {
    return search_ && !search_->Finished();
}

void ControllerSearchDialog::ShowProgress() {
    // Looked at before the progress: a search that has finished has counted its last try.
    const bool finished = search_->Finished();
    const TControllerSearchProgress progress = search_->Progress();
    // The maximum is kept at 1 or more, because a 0..0 range would turn the bar into a busy
    // indicator.
    ui_->SearchProgress->setMaximum(std::max(progress.Total, 1));
    ui_->SearchProgress->setValue(progress.Done);
    if (!finished) {
        // After a cancel, the stopping text set by Cancel stays until the search ends.
        if (!cancelled_) {
            ui_->SearchState->setText(QStringLiteral("Скорость %1, адрес %2…")
                                          .arg(BaudRateNumber(progress.BaudRate))
                                          .arg(progress.Address));
        }
        return;
    }
    progressTimer_.stop();
    // A cancelled search shows no result; the dialog closes as rejected.
    if (cancelled_) {
        QDialog::reject();
        return;
    }
    ShowEnd(search_->Result());
}

void ControllerSearchDialog::ShowEnd(const TControllerSearchResult& result) {
    ui_->BSearchCancel->setVisible(false);
    ui_->BSearchClose->setVisible(true);
    switch (result.Outcome) {
    case csFound:
        // Only a found result is kept, so Found() stays empty for every other outcome.
        found_ = result;
        ui_->SearchProgress->setValue(ui_->SearchProgress->maximum());
        ui_->SearchState->setText(
            QStringLiteral("СРК найден: скорость %1, адрес %2 (кондиционеров: %3).\n"
                           "Подставить их в параметры подключения?")
                .arg(BaudRateNumber(result.BaudRate))
                .arg(result.Address)
                .arg(result.ConditionerCount));
        ui_->BSearchUse->setVisible(true);
        ui_->BSearchUse->setDefault(true);
        ui_->BSearchUse->setFocus();
        break;
    case csNotFound:
        ui_->SearchState->setText(QStringLiteral("СРК не найден"));
        break;
    case csPortFailed: {
        const std::string hint = PortAccessHintRussian(result.OSErrorNumber);
        ui_->SearchState->setText(
            Q("Порт не открыт: " + result.OSErrorMessage + (hint.empty() ? "" : ". " + hint)));
        break;
    }
    case csCancelled:
    // These outcomes leave the text as it was.
    case csRunning:
        break;
    }
    // Without the use button, Enter and the focus go to the close button.
    if (!ui_->BSearchUse->isVisible()) {
        ui_->BSearchClose->setDefault(true);
        ui_->BSearchClose->setFocus();
    }
}

// The thread ends after the try under way; the dialog closes then, without blocking the window.
void ControllerSearchDialog::Cancel() {
    // With no search running (none was created, or it has finished), the button just closes the
    // dialog.
    if (!Searching()) {
        QDialog::reject();
        return;
    }
    cancelled_ = true;
    // Terminate only asks the thread to stop; cancelled_ lets the ShowProgress that finds it
    // finished close the dialog.
    search_->Terminate();
    // The button is disabled, so further clicks do not ask again while the search winds down.
    ui_->BSearchCancel->setEnabled(false);
    ui_->SearchState->setText(QStringLiteral("Поиск останавливается…"));
}

// Escape and closing the window also arrive here; while a search runs they cancel it instead of
// closing.
void ControllerSearchDialog::reject() {
    if (Searching()) {
        Cancel();
        return;
    }
    QDialog::reject();
}

} // namespace korvinta
