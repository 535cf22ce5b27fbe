// Start-up from the settings file and the port list, the fields "TCP/IP" shows, a port that does
// not open, the sound switch on the status bar, and the settings written at shutdown.

#include "WindowFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace korvinta::test {
namespace {

// Fixture with no members of its own: opening the window, finding widgets by object name and
// reading or writing the settings file all come from WindowTest.
class MainWindowStartupTest : public WindowTest {};

// One start-up scenario: the ports the window is given, the settings text written before it opens,
// and what the widgets and Settings() must hold afterwards. Port, BaudRate, DataBits and StopBits
// are compared with the combo boxes' current text, and Address with the spin box value.
struct StartCase {
    const char* Name;
    std::vector<std::string> Ports;
    const char* File; // nullptr: no settings file
    const char* Port;
    const char* BaudRate;
    const char* DataBits;
    const char* StopBits;
    int Address;
    std::uint32_t RefreshTime;
    std::uint8_t RefreshTimeMeasure;
    std::uint16_t AlarmMode;
    bool SoundMode;
};

TEST_F(MainWindowStartupTest, SettingsFileAndPortList) {
    const std::vector<std::string> two{"/dev/ttyS1", "/dev/ttyUSB0"};
    // "no file" gives the defaults: the first listed port, 9600, 8, 1, address 1, refresh 20 with
    // measure 0, alarm mode 15 and sound on. "address above the field" shows that a stored 250
    // lands as 100. "seconds below ten" shows RefreshTime 5 with measure 0 raised to 10, while in
    // "all read" the same 5 with measure 1 stays 5. SoundMode=yes reads as off. In "no ports" the
    // stored serial name is not offered, so TCP/IP is selected.
    const StartCase cases[] = {
        {"no file", two, nullptr, "/dev/ttyS1", "9600", "8", "1", 1, 20, 0, 15, true},
        {"all read", two,
         "[Connection]\nCOMPortName=/dev/ttyUSB0\nBaudRate=19200\nDataBits=7\nParity=3\n"
         "StopBits=2\nModBusAddress=42\nRefreshTime=5\nRefreshTimeMeasure=1\n"
         "[Sound]\nSoundMode=0\nAlarmMode=512\n",
         "/dev/ttyUSB0", "19200", "7", "2", 42, 5, 1, 512, false},
        {"names not among the items", two,
         "[connection]\ncomportname=/dev/ttyACM7\nbaudrate=57600\ndatabits=9\nstopbits=1.5\n",
         "/dev/ttyS1", "9600", "8", "1", 1, 20, 0, 15, true},
        {"address above the field", two, "[Connection]\nModBusAddress=250\n", "/dev/ttyS1", "9600",
         "8", "1", 100, 20, 0, 15, true},
        {"seconds below ten", two, "[Connection]\nRefreshTime=5\nRefreshTimeMeasure=0\n",
         "/dev/ttyS1", "9600", "8", "1", 1, 10, 0, 15, true},
        {"all ten alarm causes kept", two, "[Sound]\nAlarmMode=1023\nSoundMode=yes\n", "/dev/ttyS1",
         "9600", "8", "1", 1, 20, 0, 1023, false},
        {"TCP/IP stored", two, "[Connection]\nCOMPortName=TCP/IP\n", "TCP/IP", "9600", "8", "1", 1,
         20, 0, 15, true},
        {"no ports",
         {},
         "[Connection]\nCOMPortName=/dev/ttyS1\n",
         "TCP/IP",
         "9600",
         "8",
         "1",
         1,
         20,
         0,
         15,
         true},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Removes the file left by the previous case, which the window may have written, so a
        // nullptr case starts with no file at all.
        std::filesystem::remove(SettingsPath());
        if (c.File != nullptr) {
            WriteSettingsFile(c.File);
        }
        // Set before OpenWindow, because the expected port depends on the list the window starts
        // with: with an empty list, TCP/IP is chosen.
        UsePorts(c.Ports);
        OpenWindow();
        EXPECT_EQ(Find<QComboBox>("CBCOMPortName")->currentText().toStdString(), c.Port);
        EXPECT_EQ(Find<QComboBox>("CBBaudRate")->currentText().toStdString(), c.BaudRate);
        EXPECT_EQ(Find<QComboBox>("CBDataBits")->currentText().toStdString(), c.DataBits);
        EXPECT_EQ(Find<QComboBox>("CBParity")->currentIndex(), 0);
        EXPECT_EQ(Find<QComboBox>("CBStopBits")->currentText().toStdString(), c.StopBits);
        EXPECT_EQ(Find<QSpinBox>("SEModBusAddress")->value(), c.Address);
        EXPECT_EQ(window_->Settings().RefreshTime, c.RefreshTime);
        EXPECT_EQ(window_->Settings().RefreshTimeMeasure, c.RefreshTimeMeasure);
        EXPECT_EQ(window_->Settings().AlarmMode, c.AlarmMode);
        EXPECT_EQ(window_->Settings().SoundMode, c.SoundMode);
        // Status bar panel 1 is the sound switch, and its text follows SoundMode.
        EXPECT_EQ(PanelText(1), c.SoundMode ? "Звук: ВКЛ" : "Звук: ВЫКЛ");
        // A start journals exactly one event, whatever the file held.
        EXPECT_EQ(JournalEvents(), std::vector<std::string>{"Запуск программы"});
        // Each case gets a freshly constructed window that reads the file again.
        window_.reset();
    }
}

TEST_F(MainWindowStartupTest, TcpIpShowsTheNetworkFieldsAndConnectsOnceAHostIsEntered) {
    UsePorts({"/dev/ttyUSB0"});
    OpenWindow();
    auto* ports = Find<QComboBox>("CBCOMPortName");
    auto* mode = Find<QComboBox>("CBNetworkMode");
    auto* host = Find<QLineEdit>("EHost");
    // The item order gives the indices nmModbusTCP, nmRTUOverTCP and nmRFC2217 used below. The
    // later test confirms it: NetworkMode=2 shows "RFC 2217", and nmRTUOverTCP is written as 1.
    const std::vector<std::string> modes{"Modbus TCP", "RTU через шлюз", "RFC 2217"};
    for (int item = 0; item < mode->count(); ++item) {
        EXPECT_EQ(mode->itemText(item).toStdString(), modes[static_cast<std::size_t>(item)]);
    }
    // The count is checked after the loop, because the loop only compares the items that exist.
    EXPECT_EQ(mode->count(), 3);
    EXPECT_EQ(Find<QLineEdit>("EPort")->text().toStdString(), "502");
    // The serial line settings, visible only when lineShown is set.
    const char* line[] = {"LabelBaudRate", "CBBaudRate", "LabelDataBits", "CBDataBits",
                          "LabelParity",   "CBParity",   "LabelStopBits", "CBStopBits"};
    // The network settings, visible exactly when TCP/IP is the selected port.
    const char* network[] = {"LabelNetworkMode", "CBNetworkMode", "LabelHost", "EHost",
                             "LabelPort",        "EPort"};
    struct Case {
        bool tcpIp;
        int mode;
        const char* host;
        bool lineShown;
        bool connectable;
    };
    // Over TCP/IP, Modbus TCP and RTU through a gateway hide the line fields, while RFC 2217 shows
    // them. Connect is enabled only with a host that is neither empty nor blank, as "  " shows.
    // With a serial port selected, the host does not matter.
    const Case cases[] = {
        {true, nmModbusTCP, "", false, false},   {true, nmModbusTCP, "10.0.0.7", false, true},
        {true, nmRTUOverTCP, "gw", false, true}, {true, nmRFC2217, "gw", true, true},
        {true, nmRFC2217, "  ", true, false},    {false, nmModbusTCP, "", true, true},
        {false, nmRFC2217, "gw", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tcpIp ? "TCP/IP " : "serial ") + std::to_string(c.mode) + " '" +
                     c.host + "'");
        // Selects by item text, so the loop switches between the network entry and the one serial
        // port.
        ports->setCurrentText(c.tcpIp ? "TCP/IP" : "/dev/ttyUSB0");
        mode->setCurrentIndex(c.mode);
        host->setText(c.host);
        for (const char* name : line) {
            EXPECT_EQ(Find(name)->isVisible(), c.lineShown) << name;
        }
        for (const char* name : network) {
            EXPECT_EQ(Find(name)->isVisible(), c.tcpIp) << name;
        }
        // The address is the unit id over Modbus TCP and the controller's behind a gateway.
        EXPECT_TRUE(Find("SEModBusAddress")->isVisible());
        EXPECT_EQ(Find<QPushButton>("BConnect")->isEnabled(), c.connectable);
    }
    // The port field takes digits only; no port is no connection.
    ports->setCurrentText("TCP/IP");
    host->setText("gw");
    auto* port = Find<QLineEdit>("EPort");
    port->clear();
    // keyClicks types one character at a time, so the field drops the letter and "50a2" becomes
    // "502".
    QTest::keyClicks(port, "50a2");
    EXPECT_EQ(port->text().toStdString(), "502");
    EXPECT_TRUE(Find<QPushButton>("BConnect")->isEnabled());
    // An empty port, 0 and 65536 each leave Connect disabled, so only ports from 1 to 65535 allow
    // connecting.
    for (const char* wrong : {"", "0", "65536"}) {
        port->setText(wrong);
        EXPECT_FALSE(Find<QPushButton>("BConnect")->isEnabled()) << wrong;
    }
}

TEST_F(MainWindowStartupTest, TheNetworkLinkIsShownAsStoredAndWrittenAsShown) {
    // A stored network link: RFC 2217 mode with a host and a port that is not the default.
    WriteSettingsFile("[Connection]\nCOMPortName=TCP/IP\nHost=gw.example\nTCPPort=4001\n"
                      "NetworkMode=2\n");
    UsePorts({"/dev/ttyUSB0"});
    OpenWindow();
    EXPECT_EQ(Find<QComboBox>("CBNetworkMode")->currentText().toStdString(), "RFC 2217");
    EXPECT_EQ(Find<QLineEdit>("EHost")->text().toStdString(), "gw.example");
    EXPECT_EQ(Find<QLineEdit>("EPort")->text().toStdString(), "4001");
    EXPECT_TRUE(Find<QPushButton>("BConnect")->isEnabled());
    // RTU through a gateway, which the file should then hold as NetworkMode=1.
    Find<QComboBox>("CBNetworkMode")->setCurrentIndex(nmRTUOverTCP);
    Find<QLineEdit>("EPort")->setText("70000"); // no port: 502 is written
    // Closing the window writes the settings file.
    window_->close();
    const std::string written = ReadSettingsFile();
    // In place, where the file had them.
    EXPECT_NE(written.find("TCP/IP\nHost=gw.example\nTCPPort=502\nNetworkMode=1\n"),
              std::string::npos)
        << written;
}

// Connecting to a port that cannot be opened must journal the failure, leave the window
// disconnected and put the reason on the status bar.
TEST_F(MainWindowStartupTest, PortThatDoesNotOpen) {
    // A name that is no device, and a device that is no serial port.
    const std::string missing = (folder_.Path() / "ttyGone").string();
    // The device exists but is not a terminal, so opening it as a serial port fails with the ioctl
    // error shown below.
    const std::string notSerial = "/dev/null";
    const std::pair<std::string, std::string> cases[] = {
        {missing, "Порт не найден: " + missing +
                      ": нет ни такого устройства, ни ссылки на устройство или псевдотерминал"},
        {notSerial, "Порт не открыт: Inappropriate ioctl for device"}};
    for (const auto& [port, reason] : cases) {
        SCOPED_TRACE(port);
        UsePorts({port});
        OpenWindow();
        Find<QPushButton>("BConnect")->click();
        // The journal lists newest first, so the failure is above the start entry.
        EXPECT_EQ(JournalEvents(),
                  (std::vector<std::string>{"Ошибка подключения к " + port, "Запуск программы"}));
        // After the failure the controls are back in the disconnected state: Connect is on,
        // Disconnect is off, the settings group is editable and no polling thread exists.
        EXPECT_TRUE(Find<QPushButton>("BConnect")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>("BDisconnect")->isEnabled());
        EXPECT_TRUE(Find("GroupBox1")->isEnabled());
        EXPECT_EQ(window_->PollingThread(), nullptr);
        // The reason is on the status bar.
        EXPECT_EQ(Find<QLabel>("StatusPanel0")->toolTip().toStdString(), reason);
        // The failed connection's event cell is drawn on red.
        EXPECT_EQ(Journal().index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
                  QColor(255, 0, 0));
        // The start row has no background role, so only the failure row is coloured.
        EXPECT_FALSE(Journal().index(1, 1).data(Qt::BackgroundRole).isValid());
        window_.reset();
    }
}

TEST_F(MainWindowStartupTest, DoubleClickOnTheSoundPanelSwitchesTheSound) {
    UsePorts({});
    OpenWindow();
    auto* sound = Find<QLabel>("StatusPanel1");
    auto* version = Find<QLabel>("StatusPanel2");
    // Sends a move and then a double-click at the panel's centre straight to the label, without
    // going through the window system.
    const auto doubleClick = [](QLabel* panel) {
        const QPointF at = panel->rect().center();
        QMouseEvent move(QEvent::MouseMove, at, panel->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(panel, &move);
        QMouseEvent click(QEvent::MouseButtonDblClick, at, panel->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &click);
    };
    doubleClick(sound);
    EXPECT_EQ(sound->text().toStdString(), "Звук: ВЫКЛ");
    EXPECT_FALSE(window_->Settings().SoundMode);
    // A double-click on panel 2 leaves the sound alone: only panel 1 switches it.
    doubleClick(version);
    EXPECT_EQ(sound->text().toStdString(), "Звук: ВЫКЛ");
    doubleClick(sound);
    EXPECT_EQ(sound->text().toStdString(), "Звук: ВКЛ");
    EXPECT_TRUE(window_->Settings().SoundMode);
}

// Shutdown must rewrite only its own keys and leave the rest of the file alone.
TEST_F(MainWindowStartupTest, ShutdownWritesTheKeysInOrderAndKeepsTheRestOfTheFile) {
    // The comment line, the unknown key InstalledBy and the [Extra] section must all survive the
    // rewrite.
    WriteSettingsFile("; written by the installer\n[Connection]\nInstalledBy=admin\n"
                      "BaudRate=19200\n[Extra]\nKey=1\n");
    UsePorts({"/dev/ttyUSB0"});
    OpenWindow();
    Find<QSpinBox>("SEModBusAddress")->setValue(7);
    // Set through Settings(), since no widget for the alarm mode is used here.
    window_->Settings().AlarmMode = 1023;
    window_->close();
    // BaudRate keeps its place after InstalledBy. The missing [Connection] keys are added at the
    // end of that section, before [Extra], in the write order. The absent [Sound] section comes
    // last, after a blank line.
    EXPECT_EQ(ReadSettingsFile(), "; written by the installer\n"
                                  "[Connection]\n"
                                  "InstalledBy=admin\n"
                                  "BaudRate=19200\n"
                                  "COMPortName=/dev/ttyUSB0\n"
                                  "DataBits=8\n"
                                  "Parity=0\n"
                                  "StopBits=1\n"
                                  "ModBusAddress=7\n"
                                  "CommunicationMode=0\n"
                                  "RefreshTime=20\n"
                                  "RefreshTimeMeasure=0\n"
                                  "MemoryReadFunction=3\n"
                                  "Host=\n"
                                  "TCPPort=502\n"
                                  "NetworkMode=0\n"
                                  "[Extra]\n"
                                  "Key=1\n"
                                  "\n"
                                  "[Sound]\n"
                                  "SoundMode=1\n"
                                  "AlarmMode=1023\n");
}

// With no ports, COMPortName is written as TCP/IP. A blank line separates the two sections.
TEST_F(MainWindowStartupTest, NewFileHasTheKeysInTheWriteOrder) {
    UsePorts({});
    OpenWindow();
    window_->close();
    EXPECT_EQ(ReadSettingsFile(), "[Connection]\n"
                                  "COMPortName=TCP/IP\n"
                                  "BaudRate=9600\n"
                                  "DataBits=8\n"
                                  "Parity=0\n"
                                  "StopBits=1\n"
                                  "ModBusAddress=1\n"
                                  "CommunicationMode=0\n"
                                  "RefreshTime=20\n"
                                  "RefreshTimeMeasure=0\n"
                                  "MemoryReadFunction=3\n"
                                  "Host=\n"
                                  "TCPPort=502\n"
                                  "NetworkMode=0\n"
                                  "\n"
                                  "[Sound]\n"
                                  "SoundMode=1\n"
                                  "AlarmMode=15\n");
}

TEST_F(MainWindowStartupTest, SettingsThatCannotBeWrittenAreReportedAndTheWindowStillCloses) {
    UsePorts({});
    OpenWindow();
    // A folder in the file's place: no rename can replace it, whoever runs the test.
    std::filesystem::create_directory(SettingsPath());
    std::string message;
    // Armed before close, because the message box appears while the window closes.
    AcceptNextMessageBox(&message);
    window_->close();
    // The window still hides although saving failed.
    EXPECT_FALSE(window_->isVisible());
    EXPECT_NE(message.find("Не удалось сохранить настройки"), std::string::npos) << message;
}

} // namespace
} // namespace korvinta::test
