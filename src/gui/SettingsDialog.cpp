/*
 * Edits the communication mode, poll period, sound switch and alarm causes held in the main
 * window's settings. FormCreate fills the fields from SettingsChoiceOf and remembers the poll
 * period the dialog opened with; every change enables Apply, and leaving the period fields applies
 * WithTenSecondMinimum. Apply gathers the fields into a TSettingsChoice, and ApplySettingsChoice
 * writes it into the settings and may return a message for the polling thread. Then the main
 * window refreshes its sound state and plays the alarm.
 */
#include "gui/SettingsDialog.h"

#include "app/SettingsChoice.h"
#include "gui/DialogSupport.h"
#include "gui/MainWindowLink.h"
#include "ui_SettingsDialog.h"

#include <filesystem>

namespace korvinta {

TForm3::TForm3(IMainWindowLink& link, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TForm3>()), link_(link) {
    ui_->setupUi(this);
    // Ten boxes indexed by alarm cause, CBAlarm last; the static_assert keeps the array and
    // AlarmCauseCount the same size.
    alarmBoxes_ = {ui_->CBAlarm1, ui_->CBAlarm2, ui_->CBAlarm3, ui_->CBAlarm4, ui_->CBAlarm5,
                   ui_->CBAlarm6, ui_->CBAlarm7, ui_->CBAlarm8, ui_->CBAlarm9, ui_->CBAlarm};
    static_assert(std::tuple_size_v<decltype(alarmBoxes_)> == AlarmCauseCount);

    const auto change = [this] { CBSoundModeChange(); };
    connect(ui_->RBRTU, &QRadioButton::toggled, this, change);
    connect(ui_->RBASCII, &QRadioButton::toggled, this, change);
    connect(ui_->SERefreshTime, &QSpinBox::valueChanged, this, change);
    connect(ui_->CBRefreshTimeMeasure, &QComboBox::currentIndexChanged, this, change);
    connect(ui_->CBSoundMode, &QCheckBox::toggled, this, change);
    for (QCheckBox* box : alarmBoxes_) {
        connect(box, &QCheckBox::toggled, this, change);
    }
    leaveWatch_ = std::make_unique<TFocusLeaveWatch>(
        std::initializer_list<QWidget*>{ui_->SERefreshTime, ui_->CBRefreshTimeMeasure},
        [this] { SERefreshTimeExit(); });
    connect(ui_->BOK, &QPushButton::clicked, this, [this] {
        BApplyClick();
        accept();
    });
    connect(ui_->BApply, &QPushButton::clicked, this, [this] { BApplyClick(); });
    connect(ui_->BCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
    FixDialogSize(*this);
}

TForm3::~TForm3() = default;

void TForm3::FormCreate() {
    const TProgramSettings& settings = link_.Settings();
    const TSettingsChoice choice = SettingsChoiceOf(settings);
    (choice.CommunicationMode == 1 ? ui_->RBASCII : ui_->RBRTU)->setChecked(true);
    // Passed with the new choice to ApplySettingsChoice, which alone decides from it and the new
    // period whether a message is returned.
    openedPeriod_ = PollPeriodSeconds(settings.RefreshTime, settings.RefreshTimeMeasure);
    // The field keeps its own limits: a larger stored time shows as its maximum.
    ui_->SERefreshTime->setValue(int(
        std::min<std::uint32_t>(choice.RefreshTime, std::uint32_t(ui_->SERefreshTime->maximum()))));
    ui_->CBRefreshTimeMeasure->setCurrentIndex(choice.RefreshTimeMeasure);
    ui_->CBSoundMode->setChecked(choice.SoundMode);
    ui_->EAlarmSound->setText(
        QString::fromStdString(std::filesystem::path(settings.AlarmFile).filename().string()));
    for (int cause = 0; cause < AlarmCauseCount; ++cause) {
        alarmBoxes_[cause]->setChecked(choice.Alarms[cause]);
    }
    // Disabled last, because the setters above emit change signals that enable it.
    ui_->BApply->setEnabled(false);
}

void TForm3::CBSoundModeChange() {
    ui_->BApply->setEnabled(true);
}

void TForm3::SERefreshTimeExit() {
    // The minimum depends on the unit, so the value is passed with the unit drop-down's index.
    ui_->SERefreshTime->setValue(
        int(WithTenSecondMinimum(std::uint32_t(ui_->SERefreshTime->value()),
                                 std::uint8_t(ui_->CBRefreshTimeMeasure->currentIndex()))));
}

void TForm3::BApplyClick() {
    TSettingsChoice choice;
    choice.CommunicationMode = ui_->RBASCII->isChecked() ? 1 : 0;
    choice.RefreshTime = std::uint32_t(ui_->SERefreshTime->value());
    choice.RefreshTimeMeasure = std::uint8_t(ui_->CBRefreshTimeMeasure->currentIndex());
    choice.SoundMode = ui_->CBSoundMode->isChecked();
    for (int cause = 0; cause < AlarmCauseCount; ++cause) {
        choice.Alarms[cause] = alarmBoxes_[cause]->isChecked();
    }
    const auto message = ApplySettingsChoice(choice, openedPeriod_, link_.Settings());
    // This setValue fires the change handler too, which is why Apply is disabled only after it.
    ui_->SERefreshTime->setValue(int(link_.Settings().RefreshTime)); // with the minimum applied
    ui_->BApply->setEnabled(false);
    // No message when ApplySettingsChoice returns none; while disconnected PostToPollingThread
    // posts nothing.
    if (message) {
        link_.PostToPollingThread(message->Message, message->WParam, message->LParam);
    }
    link_.ShowSoundState();
    // Called after ShowSoundState on every apply, so it runs with the settings just written.
    link_.PlayAlarm(1);
}

} // namespace korvinta
