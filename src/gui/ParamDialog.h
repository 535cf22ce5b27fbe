#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TForm4;
}

namespace korvinta {

class IMainWindowLink;
class TFocusLeaveWatch;
struct TSwitchingPeriodFields;

// "Изменение параметров СРК": the controller's switching period and limit temperature, written
// through the running polling thread on every apply. The nine running-time reset boxes stay
// disabled: nothing is written for them. Modal: create it for one exec().
class TForm4 final : public QDialog {
    Q_OBJECT
public:
    TForm4(IMainWindowLink& link, QWidget* parent);
    ~TForm4() override;

private:
    void FormCreate();
    void SEHoursChange();
    void SEHoursExit();
    void BApplyClick();
    void BOKClick();
    TSwitchingPeriodFields PeriodFields() const;

    std::unique_ptr<Ui::TForm4> ui_;
    IMainWindowLink& link_;
    std::unique_ptr<TFocusLeaveWatch> leaveWatch_; // ends before the widgets
};

} // namespace korvinta
