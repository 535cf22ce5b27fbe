// A sound server that takes the connection and never answers (a wedged PulseAudio or PipeWire):
// against korvinta-sim the alarm is still seen and journalled within a cycle, the window keeps
// answering, the sound panel tells the sound system is missing, and the window closes from the
// menu, and the program on SIGTERM, in time and with its settings written.
//
// The sound library connects once for a whole process: the window's test is the only one here
// that makes a sound in this process; the program's own end is tried in a process of its own.

#include "WindowFixture.h"
#include "app/JournalDatabase.h"
#include "gui/AlarmBanner.h"
#include "gui/WedgedSoundServer.h"
#include "sim/ChildProcess.h"
#include "sim/SimProcess.h"

#include <QAction>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <limits>
#include <optional>

namespace korvinta::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// The window waits 1 s for a held sound thread; the rest is room for a loaded machine. A sound
// library left to hold the end of the program takes half a minute.
constexpr auto CloseBound = 3s;
// A window held by the sound library does not turn its event loop for half a minute.
constexpr auto LongestStall = 5s;

// How long the event loop went without turning, seen by a timer of its own.
class TLoopWatch {
public:
    TLoopWatch() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = TClock::now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.start(50);
    }
    TClock::duration Longest() const { return longest_; }

private:
    QTimer timer_;
    TClock::time_point last_ = TClock::now();
    TClock::duration longest_{};
};

// Sets environment variables for the programs a test starts, and puts them back.
class TEnvironment {
public:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    ~TEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first, it->second->c_str(), 1);
            } else {
                unsetenv(it->first);
            }
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class SoundWedgeTest : public WindowTest {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<TWedgedSoundServer>();
        // Before any sound is made: the sound library connects to the server named here.
        setenv("PULSE_SERVER", server_->Address().c_str(), 1);
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override { ASSERT_EQ(server_->Failure(), ""); }
    void TearDown() override {
        window_.reset();
        sim_.Stop();
        WindowTest::TearDown();
    }

    std::string Link() const { return (folder_.Path() / "ttyV0").string(); }
    std::size_t CountEventsStarting(const std::string& start) const {
        const std::vector<std::string> events = JournalEvents();
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(),
                          [&](const std::string& e) { return e.starts_with(start); }));
    }

    static std::unique_ptr<TWedgedSoundServer> server_;
    SimProcess sim_;
};

std::unique_ptr<TWedgedSoundServer> SoundWedgeTest::server_;

TEST_F(SoundWedgeTest, TheWindowGoesOnAndClosesInTime) {
    SetSerialPortList(
        std::make_shared<const TSystemSerialPortList>("/sys/class/tty", "/dev", folder_.Path()));
    WriteSettingsFile("[Connection]\nCOMPortName=" + Link() +
                      "\nRefreshTime=10\nRefreshTimeMeasure=0\n");
    ASSERT_TRUE(sim_.Start({"--link", Link(), "--speed", "0", "--conditioners", "2"}));
    TLoopWatch loop;
    // The desktop's own sound, not a stand-in.
    window_ = std::make_unique<TForm1>(SettingsPath(), AlarmFile(), StorePath());
    window_->show();

    // Found missing before any alarm, told once, the reason naming the server.
    ASSERT_TRUE(ServeUntil([this] { return PanelText(1) == "Звук: нет звуковой системы"; }, 20s))
        << PanelText(1);
    EXPECT_GE(server_->Connections(), 1u) << "the sound system was never asked";
    const std::string reason = Find<QLabel>("StatusPanel1")->toolTip().toStdString();
    EXPECT_NE(reason.find(server_->Address()), std::string::npos) << reason;
    EXPECT_EQ(CountEventsStarting("Нет звука: "), 1u);
    // The longer text is whole, and the version panel keeps its width.
    auto* soundPanel = Find<QLabel>("StatusPanel1");
    EXPECT_LE(soundPanel->fontMetrics().horizontalAdvance(soundPanel->text()),
              soundPanel->contentsRect().width());
    EXPECT_EQ(Find<QLabel>("StatusPanel0")->width() + soundPanel->width(), 280 + 85);

    Find<QPushButton>("BConnect")->click();
    ASSERT_NE(window_->PollingThread(), nullptr) << JournalCell(0, 1);
    ASSERT_TRUE(ServeUntil([this] { return JournalCell(0, 1) == "Запрос параметров"; }, 20s));
    // Air conditioner 2 at fault: the strip and the journal within one cycle (10 s).
    ASSERT_EQ(sim_.Command("set 4105 2"), "ok");
    auto* banner = Find<AlarmBanner>("AlarmBanner");
    ASSERT_TRUE(ServeUntil([banner] { return banner->isVisible(); }, 20s));
    EXPECT_NE(banner->Text().toStdString().find("Авария: кондиционер 2"), std::string::npos);
    EXPECT_EQ(JournalCell(0, 1), "Запрос параметров");
    EXPECT_EQ(JournalCell(0, 3), "Ошибка");
    // The window answers: a page is switched with the mouse.
    auto* pages = Find<QTabWidget>("PageControl1");
    const int journalPage = pages->indexOf(Find("TabSheet2"));
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                      pages->tabBar()->tabRect(journalPage).center());
    EXPECT_EQ(pages->currentIndex(), journalPage);
    EXPECT_EQ(PanelText(1), "Звук: нет звуковой системы");
    EXPECT_EQ(CountEventsStarting("Нет звука: "), 1u);
    EXPECT_LT(loop.Longest(), LongestStall);

    const auto closing = TClock::now();
    Find<QAction>("MIExit")->trigger();
    window_.reset();
    EXPECT_LT(TClock::now() - closing, CloseBound);
    EXPECT_NE(ReadSettingsFile().find("BaudRate=9600"), std::string::npos) << ReadSettingsFile();
}

// The whole program: stopped from outside while the sound library holds its sound thread.
TEST_F(SoundWedgeTest, TheProgramEndsOnSigtermInTime) {
    const fs::path bin = folder_.Path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(KORVINTA_PROGRAM, bin / "korvinta");
    std::ofstream(bin / "korvinta.ini") << "[Connection]\nModBusAddress=7\n";
    TEnvironment environment;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        const fs::path folder = folder_.Path() / name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all);
        environment.Set(name, folder.string());
    }
    const fs::path store = folder_.Path() / "XDG_DATA_HOME" / "korvinta" / "journal.sqlite3";
    const auto journalled = [&store] {
        try {
            const TJournalDatabase database(store, TJournalDatabase::ReadOnly);
            for (const TStoredJournalEntry& entry : database.Entries(
                     0, std::numeric_limits<std::time_t>::max(), TJournalOrder::OldestFirst)) {
                if (entry.Event.starts_with("Нет звука: ")) {
                    return true;
                }
            }
        } catch (const TJournalStoreError&) {
            // Not made yet.
        }
        return false;
    };

    ChildProcess program;
    ASSERT_TRUE(program.Spawn({(bin / "korvinta").string()}, (folder_.Path() / "stderr").string()));
    // Up, and its sound thread held: the missing sound system is in the journal store.
    ASSERT_TRUE(ServeUntil(journalled, 30s));
    EXPECT_GE(server_->Connections(), 1u);

    const auto stopping = TClock::now();
    ASSERT_TRUE(program.Signal(SIGTERM));
    const std::optional<int> status = program.Wait(30s);
    ASSERT_TRUE(status.has_value());
    EXPECT_LT(TClock::now() - stopping, CloseBound);
    EXPECT_EQ(*status, 0);
    std::ifstream file(bin / "korvinta.ini");
    const std::string settings((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(settings.find("ModBusAddress=7"), std::string::npos) << settings;
    EXPECT_NE(settings.find("BaudRate=9600"), std::string::npos) << settings;
}

} // namespace
} // namespace korvinta::test
