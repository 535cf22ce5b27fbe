#pragma once

#include "app/Alarm.h"
#include "app/AlarmSound.h"
#include "app/BusFrameAssembler.h"
#include "app/ConnectionSession.h"
#include "app/DataFreshness.h"
#include "app/JournalStore.h"
#include "app/ProgramSettings.h"
#include "app/SettingsFile.h"
#include "app/SoundSystemWatch.h"
#include "gui/BackgroundTask.h"
#include "gui/MainWindowLink.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLabel;

namespace Ui {
class TForm1;
}

namespace korvinta {

class AlarmBanner;
class AlarmTray;
class DesktopNotifier;
class AlarmSoundThread;
class BusMonitorPage;
class LinkStatusPanel;
class TIOMonitor;
class JournalModel;
class JournalSaver;
class PortListFollower;
struct TConditioner;

// The program's only permanent window: the connection parameters, connect and disconnect, the
// live state of the controller and its air conditioners, the journal, the status bar and the
// menu. It owns the polling thread of the connection while there is one.
class TForm1 final : public QMainWindow, public IMainWindowLink {
    Q_OBJECT
public:
    // settingsFile is read now and written when the window closes (the user's own settings file
    // stands in for one that cannot be read); alarmFile is where the alarm sound is looked for
    // (its folder is the program's); every journal entry is also kept in the journal store at
    // journalStoreFile. The alarm plays on the desktop's audio device, from a thread of its own,
    // unless another sound is given.
    TForm1(std::filesystem::path settingsFile, std::string alarmFile,
           std::filesystem::path journalStoreFile, std::unique_ptr<IAlarmSound> sound = nullptr,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // IMainWindowLink
    TProgramSettings& Settings() override { return settings_; }
    TModBusThread* PollingThread() override { return session_.PollingThread(); }
    void ShowSoundState() override;
    void PlayAlarm(std::uint8_t mode) override;
    int SwitchingPeriodTag() const override { return switchingPeriodTag_; }
    int LimitingTemperatureTag() const override { return limitingTemperatureTag_; }
    bool PostToPollingThread(std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) override;

    // Whether a disconnect has been asked for and the polling thread has not ended yet.
    bool Disconnecting() const { return disconnectTimer_.isActive(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void BuildPortList();
    void ReadSettings();
    void WriteSettings();
    void SetUpConnectionFields();
    void SetUpTables();
    void SetUpStatusBar();

    void CBCOMPortNameChange();
    // The network link as the fields show it, the port corrected to 502 when it is no port.
    TNetworkLink NetworkLink() const;
    void BConnectClick();
    void BDisconnectClick();
    void FinishDisconnect();
    void ShowDisconnected();
    void SetDataControls(bool enabled);
    // Shows what the connection session tells.
    void OnSession(const TSessionEvent& event);
    void ShowConnected();
    void OnThreadData(const TSRCParams& params, const TCycleFailure* failure);
    // Journals each parameter write with the value it replaced, before the cycle that read it
    // back is shown.
    void AuditWrites(const std::vector<TWriteOutcome>& writes);
    // "Квитировать" on the alarm strip, or Ctrl+K: silences the causes present, journalled.
    void AcknowledgeAlarm();
    void ShowAlarm();
    void ShowTray();
    // Brings the window up from the tray or a notification.
    void BringUp();
    void OnPortLost();
    void OnPortRestored();
    void ShowConditioner(int index, const TConditioner* conditioner);
    // Values older than the last cycle in grey italics; the link's panel.
    void ShowFreshness();
    void ShowPeriod(int minutes);
    void FormResize();
    void PageControl1Change(int index);
    void StatusBar1DblClick();
    // The status panel at a point of the screen, -1 when none.
    int PanelAt(QPoint globalPosition) const;
    void BRegisterClearClick();
    void BRegisterSaveClick();
    void MIExitClick();
    void MIConfigClick();
    void MIParamClick();
    void MIAboutClick();
    void MISearchClick();

    void AddJournal(const TJournalEvent& event, const TSRCParams* params = nullptr,
                    const TCycleFailure* failure = nullptr);
    // The message panel: why a connection failed, or what the journal store or the settings file
    // has to say; the tooltip holds the whole text unless another is given.
    void ShowStatusMessage(const std::string& reason, const std::string& tip = {});
    void ShowStoreNotices();
    // The sound panel and the journal follow whether the desktop's sound system is there.
    void SoundSystemChanged(TSoundSystemChange change);
    void ShowPicture();
    std::string PortName() const;

    std::unique_ptr<Ui::TForm1> ui_;
    JournalModel* journal_ = nullptr;
    JournalSaver* saver_ = nullptr;
    PortListFollower* portList_ = nullptr;
    std::array<QLabel*, 4> panels_{};

    const TSettingsFile settingsFile_;
    TProgramSettings settings_;
    TConnectionSession session_;
    std::string failureNote_; // why the last cycle failed, for the link's panel
    QTimer disconnectTimer_;
    TJournalStore store_;
    std::unique_ptr<IAlarmSound> sound_;
    AlarmSoundThread* desktopSound_ = nullptr; // sound_ when it is the desktop's
    TAlarm alarm_;
    AlarmBanner* alarmBanner_ = nullptr;
    AlarmTray* tray_ = nullptr;
    DesktopNotifier* notifier_ = nullptr;
    // Who acts at this desk, for the journal; the password database is asked off this thread.
    std::string login_;
    BackgroundTask<std::string> loginLookup_;
    TDataFreshness freshness_;
    // The labels coloured by style sheets, with their sheets as designed.
    std::vector<std::pair<QLabel*, QString>> valueLabelSheets_;
    LinkStatusPanel* linkPanel_ = nullptr;
    std::shared_ptr<TIOMonitor> ioMonitor_;
    BusMonitorPage* busMonitor_ = nullptr; // once the page was first shown
    TBusFraming busFraming_ = bfRtu;       // of the last connection, for the page
    int panelUnderMouse_ = 0;
    int switchingPeriodTag_ = 0;
    int limitingTemperatureTag_ = 0;
    bool shutDown_ = false;
};

} // namespace korvinta
