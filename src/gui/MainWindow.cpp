/*
 * TForm1 is the main window. It builds the connection fields, the air-conditioner table, the
 * journal list, the status bar, the alarm banner, the tray and the lazily built tabs, then reads
 * the settings in FormCreate. Session events arrive in OnSession and drive what is shown: a
 * connection, cycle data, a lost or restored port, a disconnection. Each event also becomes a
 * journal entry through AddJournal, which appends it both to the model and to the store.
 * Disconnecting takes two steps: RequestStop, then a 20 ms timer that calls FinishDisconnect until
 * the session has finished. The first close runs FormDestroy, which also writes the settings.
 */
#include "gui/MainWindow.h"

#include "app/AccountLogin.h"
#include "app/ConditionerTexts.h"
#include "app/ControllerTexts.h"
#include "app/JournalColours.h"
#include "app/JournalStoreNotice.h"
#include "app/LineChoice.h"
#include "app/OperatorActs.h"
#include "app/RegisterMap.h"
#include "app/SensorView.h"
#include "app/StoredJournalEntry.h"
#include "app/TrayState.h"
#include "app/UserFolders.h"
#include "gui/AboutDialog.h"
#include "gui/AlarmBanner.h"
#include "gui/AlarmSoundThread.h"
#include "gui/AlarmTray.h"
#include "gui/BusMonitorPage.h"
#include "gui/ControllerSearchDialog.h"
#include "gui/DesktopNotifier.h"
#include "gui/HistoryPage.h"
#include "gui/JournalListView.h"
#include "gui/JournalModel.h"
#include "gui/JournalSaver.h"
#include "gui/LazyPage.h"
#include "gui/LinkStatusPanel.h"
#include "gui/ParamDialog.h"
#include "gui/PortListFollower.h"
#include "gui/QtColour.h"
#include "gui/SettingsDialog.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/SerialPortList.h"
#include "ports/IOMonitor.h"
#include "ui_MainWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <ctime>
#include <exception>
#include <functional>
#include <optional>

// The pictures live in the library; the linker keeps them only when asked for by name.
static void InitResources() {
    // Kept outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
    Q_INIT_RESOURCE(korvinta);
}

namespace korvinta {
namespace {

// The port list's item that selects a network link instead of a serial port; it is compared with
// the combo's current text.
const std::string TcpIpItem = "TCP/IP";

constexpr int ConditionerRows = 7;
constexpr int CaptionColumnWidth = 100;
constexpr int ConditionerColumnWidth = 140;
constexpr int JournalConditionerColumnWidth = 100;
constexpr int JournalTimeColumnWidth = 130;
constexpr int JournalEventColumnWidth = 200;
// Air conditioners shown before the first good cycle says how many there are.
constexpr int InitiallyShownConditioners = 3;

// Indexed by panel: message 280, sound 85, the version panel 0 (FormResize gives it the rest) and
// a fourth panel of 50.
constexpr int PanelWidths[] = {280, 85, 0, 50};
// Added to a label's own declarations (each ends with a semicolon), the later ones win.
const QString StaleStyleSheet = QStringLiteral(" color: rgb(128, 128, 128); font-style: italic;");
constexpr int VersionPanel = 2;
constexpr int SoundPanel = 1;
constexpr int MessagePanel = 0;

// The order must match the text functions in ShowConditioner: row n's caption names what row n
// shows.
const char* const RowCaptions[ConditionerRows] = {
    "Состояние:",  "Режим работы:", "Скорость:", "Температура:",
    "Код ошибки:", "Физ. адрес:",   "Наработка:"};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Selects the item with this text, if there is one; otherwise the selection stays.
void SelectItem(QComboBox* box, const std::optional<std::string>& text) {
    if (!text) {
        return;
    }
    // An exact, case-sensitive match. A stored value that is not in the list, such as a port that
    // has gone, leaves the current item.
    const int index = box->findText(Q(*text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        box->setCurrentIndex(index);
    }
}

} // namespace

TForm1::TForm1(std::filesystem::path settingsFile, std::string alarmFile,
               std::filesystem::path journalStoreFile, std::unique_ptr<IAlarmSound> sound,
               QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()),
      settingsFile_(std::move(settingsFile), UserSettingsFilePath()),
      session_([this](const TSessionEvent& event) { OnSession(event); }),
      // The store writes on a thread of its own; what it has to say is fetched when it says it.
      store_(std::move(journalStoreFile), TJournalStore::DefaultCapacity,
             TJournalStore::DefaultShutdownWait,
             [this] {
                 // Queued to the window, so ShowStoreNotices runs on the GUI thread whichever
                 // thread makes the call.
                 QMetaObject::invokeMethod(
                     this, [this] { ShowStoreNotices(); }, Qt::QueuedConnection);
             }),
      sound_(sound ? std::move(sound)
                   : std::make_unique<AlarmSoundThread>(
                         std::filesystem::path(alarmFile).parent_path())),
      desktopSound_(dynamic_cast<AlarmSoundThread*>(sound_.get())), alarm_(*sound_) {
    // Set before FormCreate, whose ReadSettings passes it on as the alarm file's default.
    settings_.AlarmFile = std::move(alarmFile);
    InitResources();
    ui_->setupUi(this);
    setWindowIcon(QIcon(":/korvinta/korvinta.svg"));
    journal_ = new JournalModel(this);
    saver_ = new JournalSaver(this);
    // The model must be set before SetUpTables: the journal header's sections and the caption
    // widths come from it.
    ui_->LVRegister->setModel(journal_);
    SetUpConnectionFields();
    SetUpTables();
    // The alarm is seen as well as heard: a red strip above the table names its causes.
    alarmBanner_ = new AlarmBanner(ui_->TabSheet1);
    ui_->ParamsLayout->insertWidget(ui_->ParamsLayout->indexOf(ui_->LVConditioner), alarmBanner_);
    connect(alarmBanner_, &AlarmBanner::AcknowledgeClicked, this, [this] { AcknowledgeAlarm(); });
    auto* acknowledge = new QAction(QStringLiteral("Квитировать"), this);
    acknowledge->setObjectName(QStringLiteral("MIAcknowledge"));
    acknowledge->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    acknowledge->setShortcutContext(Qt::WindowShortcut);
    connect(acknowledge, &QAction::triggered, this, [this] { AcknowledgeAlarm(); });
    addAction(acknowledge);
    // Seen outside the window too: the tray, and a notification while the window is not active.
    tray_ = new AlarmTray(this);
    connect(tray_, &AlarmTray::Activated, this, [this] { BringUp(); });
    notifier_ = new DesktopNotifier(this);
    connect(notifier_, &DesktopNotifier::Activated, this, [this] { BringUp(); });
    login_ = AccountNumber();
    // login_ holds the account number until the background lookup returns the login.
    loginLookup_.Start([](const TaskToken&) { return AccountLogin(); },
                       [this](std::string login) { login_ = std::move(login); });
    SetUpStatusBar();
    // What the journal store holds, after the journal; its chart and first read wait until the
    // operator looks.
    ui_->PageControl1->insertTab(
        ui_->PageControl1->indexOf(ui_->TabSheet2) + 1,
        new LazyPage([path = store_.Path()] { return new HistoryPage(path); }),
        QStringLiteral("История"));
    // The labels' own style sheets are kept, so ShowFreshness can append the stale styling and
    // later restore them.
    for (QLabel* label : {ui_->SwitchingPeriod, ui_->LimitingTemperature}) {
        valueLabelSheets_.emplace_back(label, label->styleSheet());
    }
    // The link's health has a panel of its own: the others keep their contents.
    linkPanel_ = new LinkStatusPanel(ui_->StatusBar1);
    ui_->StatusBar1->addPermanentWidget(linkPanel_);
    // Every frame on the line, last: it is for commissioning, so it too is built when first shown.
    ioMonitor_ = std::make_shared<TIOMonitor>();
    // busMonitor_ stays null until this tab is first shown. The page then takes the framing chosen
    // by the last connect, and BConnectClick updates it only once it exists.
    ui_->PageControl1->addTab(new LazyPage([this] {
                                  busMonitor_ = new BusMonitorPage(ioMonitor_);
                                  busMonitor_->SetFraming(busFraming_);
                                  return busMonitor_;
                              }),
                              QStringLiteral("Обмен"));

    connect(ui_->CBCOMPortName, &QComboBox::currentIndexChanged, this,
            [this] { CBCOMPortNameChange(); });
    connect(ui_->BConnect, &QPushButton::clicked, this, [this] { BConnectClick(); });
    connect(ui_->BDisconnect, &QPushButton::clicked, this, [this] { BDisconnectClick(); });
    connect(ui_->BRegisterClear, &QPushButton::clicked, this, [this] { BRegisterClearClick(); });
    connect(ui_->BRegisterSave, &QPushButton::clicked, this, [this] { BRegisterSaveClick(); });
    connect(ui_->PageControl1, &QTabWidget::currentChanged, this,
            [this](int index) { PageControl1Change(index); });
    connect(ui_->MIExit, &QAction::triggered, this, [this] { MIExitClick(); });
    connect(ui_->MIConfig, &QAction::triggered, this, [this] { MIConfigClick(); });
    connect(ui_->MIParam, &QAction::triggered, this, [this] { MIParamClick(); });
    connect(ui_->MIAbout, &QAction::triggered, this, [this] { MIAboutClick(); });
    connect(ui_->MISearch, &QAction::triggered, this, [this] { MISearchClick(); });
    // Every 20 ms FinishDisconnect checks whether the polling thread has ended.
    disconnectTimer_.setInterval(20);
    connect(&disconnectTimer_, &QTimer::timeout, this, [this] { FinishDisconnect(); });
    if (desktopSound_ != nullptr) {
        connect(desktopSound_, &AlarmSoundThread::SoundSystemChanged, this,
                [this](TSoundSystemChange change) { SoundSystemChanged(change); });
    }

    // After everything above: FormCreate reaches the port list, the panels, the banner and the
    // tray.
    FormCreate();

    // Client area 1000 × 518 below the menu, in the middle of the desktop.
    resize(1000, 518 + ui_->MainMenu1->sizeHint().height());
    // Centred on the screen's available area when the window has a screen.
    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

TForm1::~TForm1() {
    // A window released without being closed (tests) still stops its thread first.
    disconnectTimer_.stop();
    // Asks the session to stop even when the window was never closed.
    session_.RequestStop();
}

void TForm1::SetUpTables() {
    QTableWidget* table = ui_->LVConditioner;
    // Column 0 holds the captions, then one column per air conditioner. Columns past the third
    // stay hidden until a good cycle gives the count.
    table->setColumnCount(MaxConditioners + 1);
    table->setRowCount(ConditionerRows);
    QStringList captions{QString()};
    for (int n = 1; n <= MaxConditioners; ++n) {
        captions << QStringLiteral("Кондиционер %1").arg(n);
    }
    table->setHorizontalHeaderLabels(captions);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int column = 0; column <= MaxConditioners; ++column) {
        if (column > 0) {
            table->setColumnWidth(column, ConditionerColumnWidth);
            table->setColumnHidden(column, column > InitiallyShownConditioners);
        }
        for (int row = 0; row < ConditionerRows; ++row) {
            // Every cell gets an item up front, so ShowConditioner and ShowFreshness can call
            // item() without a null check.
            auto* item = new QTableWidgetItem(column == 0 ? QString(RowCaptions[row]) : QString());
            item->setBackground(QtBrush(LightBlue));
            if (column > 0) {
                item->setTextAlignment(Qt::AlignCenter);
            }
            table->setItem(row, column, item);
        }
    }
    table->setWordWrap(false);
    // The captions are never cut, whatever the desktop's font.
    const int captionWidth = table->fontMetrics().horizontalAdvance(QString(RowCaptions[1])) + 16;
    table->setColumnWidth(0, std::max(CaptionColumnWidth, captionWidth));
    // Tall enough for the seven rows and a horizontal scroll bar, no more.
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height() +
                          ConditionerRows * table->verticalHeader()->defaultSectionSize() +
                          2 * table->frameWidth() +
                          table->style()->pixelMetric(QStyle::PM_ScrollBarExtent));

    JournalListView* list = ui_->LVRegister;
    QHeaderView* header = list->horizontalHeader();
    // Columns are addressed by fixed numbers, so the sections may not be moved, and the last one
    // does not stretch.
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->resizeSection(JournalTimeColumn, JournalTimeColumnWidth);
    header->resizeSection(JournalEventColumn, JournalEventColumnWidth);
    // Wide enough for their captions in the desktop's font.
    const auto headerWidth = [header, this](int column) {
        const QVariant caption = journal_->headerData(column, Qt::Horizontal, Qt::DisplayRole);
        return header->fontMetrics().horizontalAdvance(caption.toString()) + 16;
    };
    for (int n = 1; n <= MaxConditioners; ++n) {
        const int column = JournalFirstConditionerColumn + n - 1;
        // Conditioner columns are at least 100 pixels, or wider when their caption needs it.
        // Beyond the third they stay hidden, as in the table above.
        header->resizeSection(column, std::max(JournalConditionerColumnWidth, headerWidth(column)));
        list->setColumnHidden(column, n > InitiallyShownConditioners);
    }
    for (const int column : {JournalLimitColumn, JournalSensorColumn}) {
        header->resizeSection(column, headerWidth(column));
    }
}

void TForm1::SetUpConnectionFields() {
    // Device paths are long: the list shows them in full when it opens, the field keeps its
    // caption readable.
    QComboBox* ports = ui_->CBCOMPortName;
    // The closed field asks only for room for four characters; the open list shows whole names
    // because nothing is elided.
    ports->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ports->setMinimumContentsLength(4);
    ports->view()->setTextElideMode(Qt::ElideNone);
    portList_ = new PortListFollower(*ports, Q(TcpIpItem));
    // When the port list changes, the fields and buttons are decided again for the new current
    // item.
    connect(portList_, &PortListFollower::ItemsChanged, this, [this] { CBCOMPortNameChange(); });
    // Digits only, and the field may be empty; whether the number is a port is left to TCPPortOf.
    ui_->EPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]*"), ui_->EPort));
    // What the network link needs decides which fields show and whether it can connect.
    connect(ui_->CBNetworkMode, &QComboBox::currentIndexChanged, this,
            [this] { CBCOMPortNameChange(); });
    connect(ui_->EHost, &QLineEdit::textChanged, this, [this] { CBCOMPortNameChange(); });
    connect(ui_->EPort, &QLineEdit::textChanged, this, [this] { CBCOMPortNameChange(); });
    // Its resize events reach eventFilter, which redraws the picture at the new size.
    ui_->Image1->installEventFilter(this);
}

void TForm1::SetUpStatusBar() {
    QStatusBar* bar = ui_->StatusBar1;
    for (int index = 0; index < static_cast<int>(panels_.size()); ++index) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(index));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Mouse tracking delivers moves without a pressed button, so eventFilter always knows
        // which panel the pointer is over.
        panel->setMouseTracking(true);
        panel->installEventFilter(this);
        if (PanelWidths[index] > 0) {
            panel->setFixedWidth(PanelWidths[index]);
        }
        bar->addWidget(panel);
        panels_[static_cast<std::size_t>(index)] = panel;
    }
    panels_[VersionPanel]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->setMouseTracking(true);
    bar->installEventFilter(this);
}

void TForm1::ShowPicture() {
    const QSize area = ui_->Image1->size();
    if (area.isEmpty()) {
        return;
    }
    const QIcon picture(":/korvinta/picture.svg");
    // Drawn at the label's size, but never larger than 240 × 240.
    ui_->Image1->setPixmap(picture.pixmap(area.boundedTo(QSize(240, 240))));
}

// Start-up: the port list, the settings, the first journal entry.
void TForm1::FormCreate() {
    BuildPortList();
    // Hides and clears the value labels and the table, and resets the alarm, before there is any
    // data.
    SetDataControls(false);
    settings_.SoundMode = true;
    ReadSettings();
    CBCOMPortNameChange();
    ShowSoundState();
    // The journal's first entry records the start.
    AddJournal(JournalEvent(jeStart));
}

void TForm1::BuildPortList() {
    portList_->Fill();
}

void TForm1::ReadSettings() {
    // A notice about the settings file goes to the message panel, with its own tooltip.
    if (const auto& notice = settingsFile_.Notice()) {
        ShowStatusMessage(SettingsFileNoticeText(*notice), SettingsFileNoticeTip(*notice));
    }
    const TIniFile& file = settingsFile_.Contents();
    settings_ = ReadProgramSettings(file, settings_.AlarmFile);
    const TConnectionSettings connection = ReadConnectionSettings(file);
    {
        // Blocked, so selecting the stored port does not decide the fields before the rest are
        // read; FormCreate calls CBCOMPortNameChange afterwards.
        const QSignalBlocker quiet(ui_->CBCOMPortName);
        SelectItem(ui_->CBCOMPortName, connection.COMPortName);
    }
    SelectItem(ui_->CBBaudRate, connection.BaudRate);
    SelectItem(ui_->CBDataBits, connection.DataBits);
    ui_->CBParity->setCurrentIndex(0);
    SelectItem(ui_->CBStopBits, connection.StopBits);
    if (connection.ModBusAddress) {
        // Clamped in 64 bits to the spin box's range, so any stored number becomes a valid address
        // before the cast to int; one above the maximum becomes the maximum.
        const auto address =
            std::clamp<std::int64_t>(*connection.ModBusAddress, ui_->SEModBusAddress->minimum(),
                                     ui_->SEModBusAddress->maximum());
        ui_->SEModBusAddress->setValue(static_cast<int>(address));
    }
    ui_->EHost->setText(Q(connection.Network.Host));
    ui_->EPort->setText(QString::number(connection.Network.TCPPort));
    ui_->CBNetworkMode->setCurrentIndex(connection.Network.Mode);
}

// Shutdown: the connection ends, the settings are written.
void TForm1::FormDestroy() {
    disconnectTimer_.stop();
    // When connected, FinishDisconnect runs at once. With shutDown_ already set, it does not wait
    // for the thread to finish and calls Disconnect.
    if (session_.Connected()) {
        // At the end the wait is made here; it still serves the thread's last hand-over.
        session_.RequestStop();
        FinishDisconnect();
    } else {
        ShowDisconnected();
    }
    WriteSettings();
}

void TForm1::WriteSettings() {
    TConnectionFields fields;
    fields.COMPortName = PortName();
    fields.BaudRate = ui_->CBBaudRate->currentText().toStdString();
    fields.DataBits = ui_->CBDataBits->currentText().toStdString();
    fields.Parity = ui_->CBParity->currentIndex();
    fields.StopBits = ui_->CBStopBits->currentText().toStdString();
    fields.ModBusAddress = ui_->SEModBusAddress->value();
    fields.Network = NetworkLink();
    try {
        // A failed write is told in a warning, and the close goes on.
        settingsFile_.Save(fields, settings_);
    } catch (const std::exception& error) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Не удалось сохранить настройки в файл «%1»:\n%2")
                                 .arg(Q(settingsFile_.FileName()->string()), Q(error.what())));
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // shutDown_ makes FormDestroy run once, however many close events come. It is set first, so
    // FinishDisconnect sees the shutdown.
    if (!shutDown_) {
        shutDown_ = true;
        FormDestroy();
    }
    event->accept();
}

void TForm1::CBCOMPortNameChange() {
    const bool tcpIp = PortName() == TcpIpItem;
    const TNetworkLink network = NetworkLink();
    // RFC 2217 sends the line's settings to the gateway; the other two leave them to it.
    const bool lineShown = !tcpIp || network.Mode == nmRFC2217;
    // The field may be too narrow for a whole device path; the tooltip also says what it is.
    ui_->CBCOMPortName->setToolTip(ui_->CBCOMPortName->currentData(Qt::ToolTipRole).toString());
    for (QWidget* widget :
         {static_cast<QWidget*>(ui_->LabelNetworkMode), static_cast<QWidget*>(ui_->CBNetworkMode),
          static_cast<QWidget*>(ui_->LabelHost), static_cast<QWidget*>(ui_->EHost),
          static_cast<QWidget*>(ui_->LabelPort), static_cast<QWidget*>(ui_->EPort)}) {
        widget->setVisible(tcpIp);
    }
    for (QWidget* widget :
         {static_cast<QWidget*>(ui_->LabelBaudRate), static_cast<QWidget*>(ui_->CBBaudRate),
          static_cast<QWidget*>(ui_->LabelDataBits), static_cast<QWidget*>(ui_->CBDataBits),
          static_cast<QWidget*>(ui_->LabelParity), static_cast<QWidget*>(ui_->CBParity),
          static_cast<QWidget*>(ui_->LabelStopBits), static_cast<QWidget*>(ui_->CBStopBits)}) {
        widget->setVisible(lineShown);
    }
    // Over Modbus TCP the address is the unit id; through a gateway the controller's address.
    ui_->SEModBusAddress->setToolTip(tcpIp && network.Mode == nmModbusTCP
                                         ? QStringLiteral("Modbus TCP: идентификатор устройства")
                                         : QString());
    // A serial port is always complete. TCP/IP needs a non-empty host and a port number that
    // TCPPortOf accepts.
    const bool linkComplete =
        !tcpIp || (!network.Host.empty() && TCPPortOf(ui_->EPort->text().toLongLong()));
    // Connect and Search are enabled only while the session is neither connected nor connecting.
    const bool idle = !session_.Connected() && !session_.Connecting();
    ui_->BConnect->setEnabled(linkComplete && idle);
    ui_->MISearch->setEnabled(linkComplete && idle);
}

TNetworkLink TForm1::NetworkLink() const {
    TNetworkLink link;
    link.Host = ui_->EHost->text().trimmed().toStdString();
    // A port the field cannot supply falls back to DefaultTCPPort.
    link.TCPPort = TCPPortOf(ui_->EPort->text().toLongLong()).value_or(DefaultTCPPort);
    link.Mode = NetworkModeOf(ui_->CBNetworkMode->currentIndex());
    return link;
}

void TForm1::BConnectClick() {
    if (session_.Connected()) {
        return;
    }
    TConnectionParams connection;
    connection.PortName = PortName();
    connection.BaudRate = BaudRateOfItem(ui_->CBBaudRate->currentIndex());
    connection.DataBits = DataBitsOfItem(ui_->CBDataBits->currentIndex());
    connection.Parity = ParityOfItem(ui_->CBParity->currentIndex());
    connection.StopBits = StopBitsOfItem(ui_->CBStopBits->currentIndex());
    connection.CommunicationMode = settings_.CommunicationMode;
    connection.Station = static_cast<std::uint32_t>(ui_->SEModBusAddress->value());
    connection.ReadFunction = settings_.MemoryReadFunction;
    connection.WriteFunction = settings_.MemoryWriteFunction;
    connection.PollPeriod = static_cast<std::int32_t>(
        PollPeriodSeconds(settings_.RefreshTime, settings_.RefreshTimeMeasure));
    if (connection.PortName == TcpIpItem) {
        connection.Network = NetworkLink();
    }
    // MBAP for Modbus TCP, RTU when the communication mode is 0, otherwise the other framing. A
    // page not yet built picks up busFraming_ when it is.
    busFraming_ = connection.Network && connection.Network->Mode == nmModbusTCP ? bfMbap
                  : connection.CommunicationMode == 0                           ? bfRtu
                                                                                : bfOther;
    if (busMonitor_ != nullptr) {
        busMonitor_->SetFraming(busFraming_);
    }
    session_.Connect(connection, ioMonitor_);
    if (session_.Connecting()) {
        // A network link connects off this thread; its outcome comes as a session event.
        ui_->GroupBox1->setEnabled(false);
        CBCOMPortNameChange();
        ShowStatusMessage("Подключение к " + LinkName(connection) + "…");
    }
}

void TForm1::OnSession(const TSessionEvent& event) {
    switch (event.Kind) {
    case seConnected:
        ShowConnected();
        break;
    case seConnectFailed:
        ui_->GroupBox1->setEnabled(true);
        CBCOMPortNameChange();
        ShowStatusMessage(ConnectFailureText(event.Port, *event.ConnectFailure));
        break;
    case seCycle:
        if (event.Writes != nullptr) {
            AuditWrites(*event.Writes);
        }
        OnThreadData(*event.Params, event.Failure);
        // The entry is made in OnThreadData, with the cycle's params and failure attached.
        return; // journalled with its record
    case sePortLost:
        OnPortLost();
        break;
    case sePortRestored:
        OnPortRestored();
        break;
    case seDisconnected:
        ShowDisconnected();
        break;
    }
    // Every other kind becomes its own journal entry.
    AddJournal(SessionJournalEvent(event));
}

void TForm1::ShowConnected() {
    ShowStatusMessage({});
    ui_->GroupBox1->setEnabled(false);
    ui_->BConnect->setEnabled(false);
    ui_->MISearch->setEnabled(false);
    ui_->BDisconnect->setEnabled(true);
    SetDataControls(true);
    failureNote_.clear();
    // The freshness clock restarts with the connection, and the old failure note is dropped.
    freshness_.Start();
    ShowFreshness();
}

// Asks the polling thread to end; the window stays responsive while it finishes its exchange,
// and FinishDisconnect releases it once it has ended.
void TForm1::BDisconnectClick() {
    if (!session_.Connected()) {
        ShowDisconnected();
        return;
    }
    // A second click while the thread is still ending does nothing.
    if (Disconnecting()) {
        return;
    }
    session_.RequestStop();
    ui_->BDisconnect->setEnabled(false);
    disconnectTimer_.start();
}

void TForm1::FinishDisconnect() {
    if (!session_.Connected()) {
        disconnectTimer_.stop();
        return;
    }
    // The wait ends when the thread has finished, or at once during shutdown.
    if (!session_.Finished() && !shutDown_) {
        return;
    }
    disconnectTimer_.stop();
    // The session's disconnect event then reaches OnSession, which shows it and journals it.
    session_.Disconnect(); // journalled and shown as it tells
}

void TForm1::ShowDisconnected() {
    SetDataControls(false);
    ui_->BDisconnect->setEnabled(false);
    ui_->GroupBox1->setEnabled(true);
    CBCOMPortNameChange();
    freshness_.Start();
    ShowFreshness();
}

void TForm1::SetDataControls(bool enabled) {
    // Reset with the current settings; the banner and tray follow through ShowAlarm.
    alarm_.Reset(settings_);
    ShowAlarm();
    for (QLabel* label : {ui_->SwitchingPeriod, ui_->LimitingTemperature, ui_->InternalSensor,
                          ui_->ExternalSensor}) {
        label->clear();
        label->setVisible(enabled);
    }
    panels_[VersionPanel]->clear();
    // Index 0 clears every conditioner column.
    ShowConditioner(0, nullptr);
    ui_->MIParam->setEnabled(enabled);
}

void TForm1::OnThreadData(const TSRCParams& params, const TCycleFailure* failure) {
    // Freshness is updated first, so the ShowFreshness below judges by this cycle.
    freshness_.CycleDone(params.State == StateGood, Now());
    failureNote_ = failure != nullptr ? CycleFailureNote(*failure) : std::string();
    // Only a good cycle changes which columns show; a failed one keeps the last layout.
    if (params.State == StateGood) {
        for (int n = 1; n <= MaxConditioners; ++n) {
            // For example, a count of 2 shows conditioners 1 and 2 and hides the rest, in both the
            // table and the journal.
            const bool shown = params.ConditionerCount >= n;
            ui_->LVConditioner->setColumnHidden(n, !shown);
            ui_->LVRegister->setColumnHidden(JournalFirstConditionerColumn + n - 1, !shown);
        }
    }
    ShowPeriod(params.SwitchPeriod);
    // Kept as the old value that AuditWrites journals next to a new one.
    limitingTemperatureTag_ = params.LimitTemperature;
    ui_->LimitingTemperature->setText(Q(TemperatureText(params.LimitTemperature)));

    const TSensorView sensors = SensorView(params);
    const auto showSensor = [](QLabel* label, const TSensorLabel& sensor) {
        label->setText(Q(sensor.Caption));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, sensor.Colour
                                                   ? QtColor(*sensor.Colour)
                                                   : QPalette().color(QPalette::WindowText));
        label->setPalette(palette);
    };
    showSensor(ui_->InternalSensor, sensors.Internal);
    showSensor(ui_->ExternalSensor, sensors.External);

    panels_[VersionPanel]->setText(Q(FirmwareVersionText(params.FirmwareVersion)));
    for (int n = 1; n <= MaxConditioners; ++n) {
        // Conditioners are indexed from 1, matching the table's columns.
        ShowConditioner(n, &params.Conditioners[n]);
    }
    const TAlarmChange alarm = alarm_.Decide(params, settings_);
    ShowAlarm();
    ShowFreshness();
    // Only a new alarm asks for attention. A new or returning alarm also makes a desktop
    // notification while the window is not active.
    if (alarm == acStarted) {
        QApplication::alert(this); // a muted desktop still shows it
    }
    if ((alarm == acStarted || alarm == acReturned) && !isActiveWindow()) {
        notifier_->Notify(QStringLiteral("Тревога СРК"), Q(JoinedTexts(alarm_.CauseTexts(), "\n")));
    }
    const bool good = params.State == StateGood;
    // A good cycle is journalled with its params; a failed one with no params and the failure note
    // as its text.
    AddJournal(good ? JournalEvent(jeRequest)
                    : JournalEvent(jeRequestFailed, {},
                                   failure != nullptr ? CycleFailureNote(*failure) : ""),
               good ? &params : nullptr, failure);
}

void TForm1::AuditWrites(const std::vector<TWriteOutcome>& writes) {
    for (const TWriteOutcome& write : writes) {
        // A write to the switching period is compared with the last shown period, and any other
        // with the last limit. ParamWriteEvent may give no entry at all.
        const int old =
            write.Register == SwitchPeriodRegister ? switchingPeriodTag_ : limitingTemperatureTag_;
        if (const auto event = ParamWriteEvent(write, old, login_)) {
            AddJournal(*event);
        }
    }
}

void TForm1::AcknowledgeAlarm() {
    // Nothing is shown or journalled when the alarm refuses the acknowledgement.
    if (!alarm_.Acknowledge(settings_, std::time(nullptr))) {
        return;
    }
    ShowAlarm();
    AddJournal(AcknowledgementEvent(alarm_.CauseTexts(), login_));
}

void TForm1::ShowAlarm() {
    // The acknowledgement time is passed only while the alarm is acknowledged.
    alarmBanner_->ShowAlarm(alarm_.CauseTexts(), alarm_.Acknowledged()
                                                     ? std::optional(alarm_.AcknowledgedAt())
                                                     : std::nullopt);
    ShowTray();
}

void TForm1::ShowTray() {
    // The tray shows a working link only while connected and the values are not stale.
    tray_->Show(TrayView(session_.Connected() && !freshness_.Stale(), session_.Port(),
                         alarm_.CauseTexts(), alarm_.Acknowledged()));
}

void TForm1::BringUp() {
    if (isMinimized()) {
        // Restored first; a minimized window would otherwise stay minimized when raised.
        showNormal();
    }
    raise();
    activateWindow();
}

void TForm1::OnPortLost() {
    freshness_.PortLost();
    ShowFreshness();
}

void TForm1::OnPortRestored() {
    freshness_.PortRestored();
    ShowFreshness();
}

void TForm1::ShowPeriod(int minutes) {
    switchingPeriodTag_ = minutes;
    // A negative period is shown as zero.
    ui_->SwitchingPeriod->setText(
        Q(FormatDuration(static_cast<std::uint32_t>(std::max(0, minutes)))));
}

void TForm1::ShowConditioner(int index, const TConditioner* conditioner) {
    QTableWidget* table = ui_->LVConditioner;
    // Painting stops while the column is filled. Updates are turned back on after the catch as
    // well, whether or not a text threw.
    table->setUpdatesEnabled(false);
    try {
        if (index == 0) {
            for (int column = 1; column < table->columnCount(); ++column) {
                ShowConditioner(column, nullptr);
            }
        } else {
            const auto setCell = [table, index](int row, const std::string& text) {
                QTableWidgetItem* item = table->item(row, index);
                item->setText(Q(text));
                // The text decides its own colour; with none, the default brush.
                const std::optional<TRgb> colour = StateTextColour(text);
                item->setForeground(colour ? QtBrush(*colour) : QBrush());
            };
            if (conditioner == nullptr) {
                for (int row = 0; row < ConditionerRows; ++row) {
                    setCell(row, {});
                }
            } else {
                // In row order: a text that cannot be made leaves its row and those below.
                const std::function<std::string(const TConditioner&)> texts[ConditionerRows] = {
                    StateText,     ModeText,        FanSpeedText,   SetTemperatureText,
                    ErrorCodeText, UnitAddressText, RunningTimeText};
                for (int row = 0; row < ConditionerRows; ++row) {
                    setCell(row, texts[row](*conditioner));
                }
            }
        }
    } catch (...) {
        // A value the rules cannot show leaves the rest of the column as it was.
    }
    table->setUpdatesEnabled(true);
}

void TForm1::ShowFreshness() {
    // Values count as stale only while connected; disconnected, the labels are cleared anyway.
    const bool stale = session_.Connected() && freshness_.Stale();
    if (session_.Connected()) {
        linkPanel_->Show(freshness_, failureNote_);
    } else {
        linkPanel_->Hide();
    }
    // The period and the limit are coloured by style sheets of their own, which a palette cannot
    // override; the sensors by their palettes, drawn with their values.
    for (const auto& [label, sheet] : valueLabelSheets_) {
        // The style sheet is set only when it differs, so a cycle with no change does not restyle
        // the labels.
        const QString wanted = stale ? sheet + StaleStyleSheet : sheet;
        if (label->styleSheet() != wanted) {
            label->setStyleSheet(wanted);
        }
    }
    for (QLabel* label : {ui_->InternalSensor, ui_->ExternalSensor}) {
        QFont font = label->font();
        font.setItalic(stale);
        label->setFont(font);
        // Stale turns the sensors grey. When not stale the palette is left alone, because
        // OnThreadData has just coloured it.
        if (stale) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, QtColor(Grey));
            label->setPalette(palette);
        }
    }
    QTableWidget* table = ui_->LVConditioner;
    QFont cellFont = table->font();
    cellFont.setItalic(stale);
    for (int column = 1; column < table->columnCount(); ++column) {
        for (int row = 0; row < ConditionerRows; ++row) {
            QTableWidgetItem* item = table->item(row, column);
            item->setFont(cellFont);
            // As with the sensors: grey when stale, otherwise the colours ShowConditioner set are
            // kept.
            if (stale) {
                item->setForeground(QtBrush(Grey));
            }
        }
    }
    // The link panel may have just appeared or gone, which changes the version panel's share of
    // the width.
    FormResize();
    ShowTray();
}

// A missing sound system is told while the sound is on, and its reason in the tooltip.
void TForm1::ShowSoundState() {
    const QString fault = desktopSound_ != nullptr ? desktopSound_->Fault() : QString();
    const QString text = !settings_.SoundMode ? QStringLiteral("Звук: ВЫКЛ")
                         : fault.isEmpty()    ? QStringLiteral("Звук: ВКЛ")
                                           : QStringLiteral("Звук: нет звуковой системы");
    QLabel* panel = panels_[SoundPanel];
    panel->setText(text);
    // The fault text, with its first letter capitalised, becomes the tooltip; with no fault, the
    // tooltip is empty.
    panel->setToolTip(fault.left(1).toUpper() + fault.mid(1));
    // The message panel, mostly empty, gives the width the longer text needs: the version panel
    // keeps its own.
    const int margins = 2 * panel->frameWidth() + 8;
    // The sound panel grows by what its text lacks, at most half the message panel. For example, a
    // text 120 px wide with a frame of 1 px gives 120 + 10 - 85 = 45: the sound panel is 130 and
    // the message panel 235.
    const int extra =
        std::clamp(panel->fontMetrics().horizontalAdvance(text) + margins - PanelWidths[SoundPanel],
                   0, PanelWidths[MessagePanel] / 2);
    panel->setFixedWidth(PanelWidths[SoundPanel] + extra);
    panels_[MessagePanel]->setFixedWidth(PanelWidths[MessagePanel] - extra);
}

void TForm1::SoundSystemChanged(TSoundSystemChange change) {
    ShowSoundState();
    if (change == sscLost) {
        // The loss is journalled with the sound system's fault text.
        AddJournal(JournalEvent(jeSoundLost, desktopSound_->Fault().toStdString()));
    } else if (change == sscBack) {
        AddJournal(JournalEvent(jeSoundBack));
    }
}

void TForm1::PlayAlarm(std::uint8_t mode) {
    alarm_.PlayAlarm(mode, settings_);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

// The version panel takes what the other three leave of the window's width.
void TForm1::FormResize() {
    const QStatusBar* bar = ui_->StatusBar1;
    const int spacing = bar->layout() != nullptr ? bar->layout()->spacing() : 0;
    int rest = width();
    for (std::size_t index = 0; index < panels_.size(); ++index) {
        if (index != VersionPanel) {
            rest -= PanelWidths[index];
        }
    }
    if (linkPanel_ != nullptr && !linkPanel_->isHidden()) {
        rest -= linkPanel_->width() + std::max(spacing, 0);
    }
    // The status bar's own margins and the gaps between the panels.
    rest -= 3 * std::max(spacing, 0) + 2 * 6;
    // Never below zero, however narrow the window.
    panels_[VersionPanel]->setFixedWidth(std::max(rest, 0));
}

void TForm1::PageControl1Change(int index) {
    if (index == 0) {
        FormResize();
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->Image1 && event->type() == QEvent::Resize) {
        ShowPicture();
    }
    // Events from the status bar itself and from every panel are handled alike.
    const bool onStatusBar = watched == ui_->StatusBar1 ||
                             std::find(panels_.begin(), panels_.end(), watched) != panels_.end();
    if (onStatusBar && event->type() == QEvent::MouseMove) {
        // A move over a panel reaches the status bar too; the position decides.
        const auto* move = static_cast<QMouseEvent*>(event);
        panelUnderMouse_ = PanelAt(move->globalPosition().toPoint());
    } else if (onStatusBar && event->type() == QEvent::MouseButtonDblClick) {
        StatusBar1DblClick();
        // The double click is consumed and goes no further.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

int TForm1::PanelAt(QPoint globalPosition) const {
    for (std::size_t index = 0; index < panels_.size(); ++index) {
        const QLabel* panel = panels_[index];
        // The first panel containing the point wins; -1 when the pointer is over none.
        if (panel->rect().contains(panel->mapFromGlobal(globalPosition))) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

void TForm1::StatusBar1DblClick() {
    // Only a double click on the sound panel toggles the sound.
    if (panelUnderMouse_ != SoundPanel) {
        return;
    }
    settings_.SoundMode = !settings_.SoundMode;
    ShowSoundState();
    // Plays the sound for a changed setting, which tells the operator the new mode.
    PlayAlarm(AlarmSettingsChanged);
}

void TForm1::BRegisterClearClick() {
    // The store keeps what it already has; only the list and its model are emptied.
    journal_->Clear();
}

// The saver works on a snapshot: the journal goes on taking entries meanwhile.
void TForm1::BRegisterSaveClick() {
    saver_->Save(journal_->Journal());
}

void TForm1::MIExitClick() {
    close();
}

// The dialogs live while they are shown.
void TForm1::MIConfigClick() {
    // Each dialog lives on the stack and runs modally until it closes.
    TForm3 dialog(*this, this);
    dialog.exec();
}

void TForm1::MIParamClick() {
    TForm4 dialog(*this, this);
    dialog.exec();
}

void TForm1::MIAboutClick() {
    TForm2 dialog(this);
    dialog.exec();
}

// The chosen speed is tried first, then the others offered from the fastest, whose tries are the
// shortest; the line's framing is the chosen one.
void TForm1::MISearchClick() {
    if (session_.Connected() || session_.Connecting() || !ui_->MISearch->isEnabled()) {
        return;
    }
    TControllerSearchParams params;
    params.PortName = PortName();
    const int chosenSpeed = ui_->CBBaudRate->currentIndex();
    params.BaudRates.push_back(BaudRateOfItem(chosenSpeed));
    if (PortName() == TcpIpItem) {
        params.Network = NetworkLink();
        // For a network link the search is named by host and port.
        params.PortName = NetworkLinkName(params.Network->Host, params.Network->TCPPort);
    }
    // Speeds are tried where the program sets the line: a serial port, an RFC 2217 gateway.
    const bool speedsTried = !params.Network || params.Network->Mode == nmRFC2217;
    for (int item = ui_->CBBaudRate->count() - 1; speedsTried && item >= 0; --item) {
        if (item != chosenSpeed) {
            params.BaudRates.push_back(BaudRateOfItem(item));
        }
    }
    params.DataBits = DataBitsOfItem(ui_->CBDataBits->currentIndex());
    params.Parity = ParityOfItem(ui_->CBParity->currentIndex());
    params.StopBits = StopBitsOfItem(ui_->CBStopBits->currentIndex());
    params.ReadFunction = settings_.MemoryReadFunction;
    ControllerSearchDialog dialog(params, this);
    // The speed and address found are put into the fields; the connection itself is left to the
    // operator.
    if (dialog.exec() == QDialog::Accepted && dialog.Found()) {
        ui_->CBBaudRate->setCurrentIndex(ItemOfBaudRate(dialog.Found()->BaudRate));
        ui_->SEModBusAddress->setValue(static_cast<int>(dialog.Found()->Address));
    }
}

bool TForm1::PostToPollingThread(std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
    // Refused while a disconnect is under way.
    return !Disconnecting() && session_.Post(message, wParam, lParam);
}

void TForm1::AddJournal(const TJournalEvent& event, const TSRCParams* params,
                        const TCycleFailure* failure) {
    try {
        journal_->Add(std::time(nullptr), event, params);
        // Entry 0 is the one just added, since the newest entry comes first.
        store_.Append(StoredJournalEntry(journal_->Journal(), 0, params, failure));
    } catch (...) {
        // A journal entry never stops the window.
    }
}

void TForm1::ShowStatusMessage(const std::string& reason, const std::string& tip) {
    QLabel* panel = panels_[MessagePanel];
    if (reason.empty()) {
        panel->clear();
        panel->setToolTip({});
        return;
    }
    const QString text = Q(reason);
    // Cut to the panel's width less 8 pixels. The tooltip has the full text unless a tip of its
    // own is given.
    panel->setText(panel->fontMetrics().elidedText(text, Qt::ElideRight, panel->width() - 8));
    panel->setToolTip(tip.empty() ? text : Q(tip));
}

void TForm1::ShowStoreNotices() {
    // Each notice overwrites the panel, so the last one taken stays in view.
    for (const TJournalStoreNotice& notice : store_.TakeNotices()) {
        ShowStatusMessage(JournalStoreNoticeText(notice));
    }
}

std::string TForm1::PortName() const {
    // The combo's current text, so the network item yields TcpIpItem itself.
    return ui_->CBCOMPortName->currentText().toStdString();
}

} // namespace korvinta
