/*
 * Edits the controller's switching period and limit temperature, starting from the main window's
 * label tags and sending each change to the running polling thread. The constructor wires every
 * field change to enabling Apply. A focus-leave watch on the hours and minutes fields resets the
 * minutes item to what WithTenMinuteMinimum makes of the period when focus leaves them. Apply
 * reapplies that minimum, posts the writes that ParameterWrites builds from the fields and
 * disables Apply again; OK applies and then accepts.
 */
#include "gui/ParamDialog.h"

#include "app/ParamChoice.h"
#include "gui/DialogSupport.h"
#include "gui/MainWindowLink.h"
#include "ui_ParamDialog.h"

namespace korvinta {

TForm4::TForm4(IMainWindowLink& link, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TForm4>()), link_(link) {
    ui_->setupUi(this);
    // The same limits as every other way of writing the parameters.
    ui_->SEHours->setRange(0, MaxPeriodHours);
    ui_->SELimitingTemperature->setRange(MinLimitTemperature, MaxLimitTemperature);

    // One handler for every editable field: any change, even back to the opened value, enables
    // Apply.
    const auto change = [this] { SEHoursChange(); };
    connect(ui_->SEHours, &QSpinBox::valueChanged, this, change);
    connect(ui_->CBMins, &QComboBox::currentIndexChanged, this, change);
    connect(ui_->SELimitingTemperature, &QSpinBox::valueChanged, this, change);
    // The nine running-time boxes also enable Apply, though ParameterWrites is given nothing of
    // them.
    for (QCheckBox* box : {ui_->CBTime1, ui_->CBTime2, ui_->CBTime3, ui_->CBTime4, ui_->CBTime5,
                           ui_->CBTime6, ui_->CBTime7, ui_->CBTime8, ui_->CBTime9}) {
        connect(box, &QCheckBox::toggled, this, change);
    }
    leaveWatch_ = std::make_unique<TFocusLeaveWatch>(
        std::initializer_list<QWidget*>{ui_->SEHours, ui_->CBMins}, [this] { SEHoursExit(); });
    connect(ui_->BOK, &QPushButton::clicked, this, [this] { BOKClick(); });
    connect(ui_->BApply, &QPushButton::clicked, this, [this] { BApplyClick(); });
    connect(ui_->BCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
    FixDialogSize(*this);
}

TForm4::~TForm4() = default;

void TForm4::FormCreate() {
    // The main window's label tag holds the period in minutes; SwitchingPeriodFields splits it
    // into hours and an item of the minutes drop-down.
    const TSwitchingPeriodFields period = SwitchingPeriodFields(link_.SwitchingPeriodTag());
    ui_->SEHours->setValue(period.Hours);
    ui_->CBMins->setCurrentIndex(period.MinutesItem);
    ui_->SELimitingTemperature->setValue(link_.LimitingTemperatureTag());
    // Disabled last, because the setters above emit their change signals and so enable Apply.
    ui_->BApply->setEnabled(false);
}

void TForm4::SEHoursChange() {
    ui_->BApply->setEnabled(true);
}

void TForm4::SEHoursExit() {
    ui_->CBMins->setCurrentIndex(WithTenMinuteMinimum(PeriodFields()).MinutesItem);
}

void TForm4::BApplyClick() {
    SEHoursExit(); // the dialog may be confirmed without leaving the period fields
    for (const TThreadMessage& write :
         ParameterWrites(PeriodFields(), ui_->SELimitingTemperature->value())) {
        // While disconnected this returns false and posts nothing; the result is not checked, so
        // Apply is disabled all the same.
        link_.PostToPollingThread(write.Message, write.WParam, write.LParam);
    }
    ui_->BApply->setEnabled(false);
}

void TForm4::BOKClick() {
    BApplyClick();
    accept();
}

TSwitchingPeriodFields TForm4::PeriodFields() const {
    // The minutes are the drop-down's item index, not a count of minutes.
    return {ui_->SEHours->value(), ui_->CBMins->currentIndex()};
}

} // namespace korvinta
