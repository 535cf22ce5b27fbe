#include "gui/AlarmBanner.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

namespace korvinta {
namespace {

TEST(AlarmBanner, ShowsTheCausesAndHidesWithoutThem) {
    struct Step {
        std::vector<std::string> Causes;
        bool Visible;
        QString Text;
    };
    const Step steps[] = {
        {{"Авария: кондиционер 2"}, true, "Авария: кондиционер 2"},
        {{"Авария: кондиционер 2", "Превышение предельной температуры: 42 °C"},
         true,
         "Авария: кондиционер 2; Превышение предельной температуры: 42 °C"},
        {{}, false, ""},
        {{"Превышение предельной температуры: 42 °C"},
         true,
         "Превышение предельной температуры: 42 °C"},
    };
    QWidget window;
    auto* banner = new AlarmBanner(&window);
    window.show();
    EXPECT_FALSE(banner->isVisible()) << "hidden until an alarm";
    EXPECT_EQ(window.findChild<AlarmBanner*>("AlarmBanner"), banner);
    for (const auto& step : steps) {
        banner->ShowCauses(step.Causes);
        EXPECT_EQ(banner->isVisible(), step.Visible) << step.Text.toStdString();
        EXPECT_EQ(banner->text(), step.Text);
    }
}

TEST(AlarmBanner, IsRed) {
    QWidget window;
    auto* banner = new AlarmBanner(&window);
    window.show();
    banner->ShowCauses({"Авария: кондиционер 1"});
    const QImage image = banner->grab().toImage();
    const QColor corner = image.pixelColor(1, 1);
    EXPECT_GT(corner.red(), 150);
    EXPECT_LT(corner.green(), 80);
    EXPECT_LT(corner.blue(), 80);
}

} // namespace
} // namespace korvinta
