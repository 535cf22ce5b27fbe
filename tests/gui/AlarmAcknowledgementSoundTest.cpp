// Acknowledgement as the operator hears it, against korvinta-sim on a private sound server: a
// fault sounds; Ctrl+K silences it while the strip stays; a second unit at fault sounds again;
// once every fault has cleared the strip goes and all is quiet.
//
// The sound library connects once for a whole process, so this is a program of its own.

#include "SimWindowFixture.h"
#include "app/AccountLogin.h"
#include "gui/AlarmBanner.h"
#include "gui/PulseServer.h"
#include "gui/WaveAnalysis.h"

#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;

constexpr int Rate = TPulseRecorder::SampleRate;

class AlarmAcknowledgementSound : public SimWindowTest {
protected:
    static void SetUpTestSuite() { server_ = StartPulseServerForThisProcess(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!server_->Failure().isEmpty()) {
            GTEST_SKIP() << "no private PulseAudio server, the alarm cannot be heard here: "
                         << server_->Failure().toStdString();
        }
        SimWindowTest::SetUp();
    }

    // What the last second held, once a second has passed.
    std::vector<std::int16_t> Listen(TPulseRecorder& recorder) {
        QTest::qWait(1500);
        const std::size_t now = recorder.Count();
        return recorder.Samples(now - Rate, now);
    }
    static bool Heard(const std::vector<std::int16_t>& samples) {
        return test::Rms(samples) > 0.05;
    }
    static bool Silent(const std::vector<std::int16_t>& samples) {
        return test::Peak(samples) < 0.01;
    }

    static std::unique_ptr<TPulseServer> server_;
};

std::unique_ptr<TPulseServer> AlarmAcknowledgementSound::server_;

TEST_F(AlarmAcknowledgementSound, SilencedUntilANewCause) {
    // Two air conditioners: the first on, the second at fault.
    ASSERT_TRUE(sim_.Start({"--link", Link(), "--speed", "0", "--conditioners", "2", "--set",
                            "4096=1", "--set", "4105=2"}));
    TPulseRecorder recorder(server_->Address(), TPulseServer::Monitor());
    ASSERT_TRUE(recorder.Failure().isEmpty()) << recorder.Failure().toStdString();
    // The desktop's own sound, not a stand-in; no alarm.wav: the built-in sound.
    window_ = std::make_unique<TForm1>(SettingsPath(), AlarmFile(), StorePath());
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    auto* banner = Find<AlarmBanner>("AlarmBanner");
    Find<QPushButton>("BConnect")->click();

    ASSERT_TRUE(ServeUntil([banner] { return banner->isVisible(); }, 30s));
    EXPECT_TRUE(Heard(Listen(recorder))) << "the fault sounds";

    QTest::keyClick(window_.get(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(banner->Acknowledged());
    EXPECT_TRUE(Silent(Listen(recorder))) << "acknowledged";
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->Text().section(QStringLiteral(" — "), 1).toStdString(),
              "Авария: кондиционер 2");
    const std::vector<std::string> events = JournalEvents();
    EXPECT_NE(std::find(events.begin(), events.end(),
                        "Тревога квитирована: Авария: кондиционер 2 (" + AccountLogin() + ")"),
              events.end());

    // The first unit at fault too: new, heard again.
    ASSERT_EQ(sim_.Command("set 4096 2"), "ok");
    ASSERT_TRUE(ServeUntil([banner] { return !banner->Acknowledged(); }, 30s));
    EXPECT_NE(banner->Text().toStdString().find("Авария: кондиционер 1"), std::string::npos);
    EXPECT_TRUE(Heard(Listen(recorder))) << "a new cause";

    ASSERT_EQ(sim_.Command("set 4096 1"), "ok");
    ASSERT_EQ(sim_.Command("set 4105 1"), "ok");
    ASSERT_TRUE(ServeUntil([banner] { return !banner->isVisible(); }, 30s));
    EXPECT_TRUE(Silent(Listen(recorder))) << "all clear";
}

} // namespace
} // namespace korvinta::test
