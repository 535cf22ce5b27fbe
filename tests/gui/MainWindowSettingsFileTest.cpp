// The settings file through a start and a shutdown of the window: a file from a Windows editor
// keeps every line, a damaged file is moved aside and the operator told once, and the program
// under an installation prefix never writes beside itself.

#include "WindowFixture.h"

#include "app/UserFolders.h"
#include "app/WindowsEditorSettings.h"
#include "platform/FileText.h"
#include "platform/ScopedVariable.h"

#include <QSpinBox>

#include <regex>

namespace korvinta::test {
namespace {

namespace fs = std::filesystem;

class MainWindowSettingsFileTest : public WindowTest {
protected:
    // The user's own folders are the test's.
    ScopedVariable configHome_{"XDG_CONFIG_HOME", (folder_.Path() / "config").c_str()};
};

TEST_F(MainWindowSettingsFileTest, AWindows1251FileKeepsEveryValueItsCommentAndLineEnds) {
    WriteSettingsFile(WindowsEditorSettings);
    UsePorts({"/dev/ttyS1", "/dev/ttyUSB0"});
    OpenWindow();
    EXPECT_EQ(Find<QComboBox>("CBCOMPortName")->currentText().toStdString(), "/dev/ttyUSB0");
    EXPECT_EQ(Find<QComboBox>("CBBaudRate")->currentText().toStdString(), "19200");
    EXPECT_EQ(Find<QSpinBox>("SEModBusAddress")->value(), 7);
    EXPECT_FALSE(window_->Settings().SoundMode);
    EXPECT_EQ(PanelText(0), "") << "nothing to tell";
    window_->close();
    EXPECT_EQ(ReadSettingsFile(),
              "; \xCF\xEE\xF0\xF2 \xEA\xEE\xED\xF2\xF0\xEE\xEB\xEB\xE5\xF0\xE0\r\n"
              "[Connection]\r\n"
              "COMPortName=/dev/ttyUSB0\r\n"
              "BaudRate=19200\r\n"
              "ModBusAddress=7\r\n"
              "DataBits=8\r\n"
              "Parity=0\r\n"
              "StopBits=1\r\n"
              "CommunicationMode=0\r\n"
              "RefreshTime=20\r\n"
              "RefreshTimeMeasure=0\r\n"
              "MemoryReadFunction=3\r\n"
              "Host=\r\n"
              "TCPPort=502\r\n"
              "NetworkMode=0\r\n"
              "\r\n"
              "[Sound]\r\n"
              "SoundMode=0\r\n"
              "AlarmMode=15\r\n");
}

TEST_F(MainWindowSettingsFileTest, ADamagedFileIsMovedAsideAndTheOperatorToldOnce) {
    const std::string tooLarge = "[Connection]\nBaudRate=19200\n" + std::string(2 << 20, ';');
    WriteSettingsFile(tooLarge);
    UsePorts({"/dev/ttyS1"});
    OpenWindow();
    EXPECT_EQ(Find<QComboBox>("CBBaudRate")->currentText().toStdString(), "9600");
    auto* panel = Find<QLabel>("StatusPanel0");
    const std::string tip = panel->toolTip().toStdString();
    std::smatch copy;
    ASSERT_TRUE(
        std::regex_search(tip, copy, std::regex("Копия: (.*korvinta\\.ini\\.bad-\\d{8}-\\d{6})$")))
        << tip;
    EXPECT_EQ(fs::path(copy[1].str()).parent_path(), folder_.Path());
    EXPECT_EQ(ReadFileText(copy[1].str()), tooLarge) << "the copy is the file";
    const std::string text = "Файл настроек не прочитан (больше 1 МБ) и сохранён как " +
                             fs::path(copy[1].str()).filename().string() +
                             "; настройки — по умолчанию";
    EXPECT_EQ(tip, text + "\nКопия: " + copy[1].str());
    // The panel may cut the text short; what it shows is the text's beginning.
    const QString shown = panel->text();
    EXPECT_TRUE(QString::fromStdString(text).startsWith(
        shown.endsWith(QChar(0x2026)) ? shown.chopped(1) : shown))
        << shown.toStdString();
    window_->close();
    EXPECT_EQ(ReadFileText(copy[1].str()), tooLarge);
    EXPECT_EQ(ReadSettingsFile().substr(0, 13), "[Connection]\n");

    // The next start finds a good file: nothing more to tell.
    OpenWindow();
    EXPECT_EQ(PanelText(0), "");
    EXPECT_EQ(Find<QLabel>("StatusPanel0")->toolTip().toStdString(), "");
}

TEST_F(MainWindowSettingsFileTest, UnderAnInstallationPrefixTheProgramNeverWritesBesideItself) {
    const fs::path bin = folder_.Path() / "prefix" / "bin";
    fs::create_directories(bin);
    const fs::path program = bin / "korvinta";
    WriteFileText(program, "the program"); // only its place counts
    // As main() does, with this prefix's program folder as the installation's.
    const fs::path settingsFile = SettingsFilePath(program, {bin});
    UsePorts({"/dev/ttyS1"});
    window_ = std::make_unique<TForm1>(settingsFile, (bin / "alarm.wav").string(), StorePath(),
                                       std::make_unique<TSoundRecorder>(soundCalls_));
    window_->show();
    window_->close();
    window_.reset();
    std::vector<fs::path> beside;
    for (const auto& entry : fs::directory_iterator(bin)) {
        beside.push_back(entry.path());
    }
    EXPECT_EQ(beside, std::vector<fs::path>{program});
    EXPECT_EQ(ReadFileText(folder_.Path() / "config" / "korvinta" / "korvinta.ini").substr(0, 13),
              "[Connection]\n");
}

} // namespace
} // namespace korvinta::test
