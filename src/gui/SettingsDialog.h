#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>

class QCheckBox;

namespace Ui {
class TForm3;
}

namespace korvinta {

class IMainWindowLink;
class TFocusLeaveWatch;

// "Настройки программы": the communication mode, the poll period, the sound switch and the
// alarm causes, edited in the main window's settings (the settings file is written at shutdown).
// A new poll period reaches a running polling thread at once. Modal: create it for one exec().
class TForm3 final : public QDialog {
    Q_OBJECT
public:
    TForm3(IMainWindowLink& link, QWidget* parent);
    ~TForm3() override;

private:
    void FormCreate();
    void CBSoundModeChange();
    void SERefreshTimeExit();
    void BApplyClick();

    std::unique_ptr<Ui::TForm3> ui_;
    IMainWindowLink& link_;
    std::unique_ptr<TFocusLeaveWatch> leaveWatch_; // ends before the widgets
    // The alarm causes' boxes in the order of their bits.
    std::array<QCheckBox*, 10> alarmBoxes_{};
    // The poll period in seconds as it was when the dialog opened.
    std::uint32_t openedPeriod_ = 0;
};

} // namespace korvinta
