/*
 * Pins down MetricsText, which renders a TMetricsSnapshot as Prometheus text with a site label on
 * every series. One test compares the whole output for a snapshot taken after a good cycle. The
 * others check that controller families stay out until a good cycle exists and that SensorMode
 * picks which temperatures are told. They also check that zero conditioners drop the conditioner
 * families, and that promtool accepts the text.
 */
#include "telemetry/MetricsText.h"

#include "telemetry/HttpClient.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

using namespace std::chrono_literals;

// Conditioners are indexed from 1 here. Unit 1 is on and unit 2 is in a communication fault; unit
// 3's fault must not show, because the count is 2.
TSRCParams TwoConditioners() {
    TSRCParams params;
    params.ConditionerCount = 2;
    params.LimitTemperature = 30;
    // Rendered as 7200 in korvinta_switch_period_seconds, so the text multiplies this value by 60.
    params.SwitchPeriod = 120;
    params.InternalTemperature = 22;
    params.ExternalTemperature = -5;
    params.SensorMode = 0;
    params.Conditioners[1].UnitState = 1;
    params.Conditioners[2].UnitState = 253;
    params.Conditioners[3].UnitState = 2; // beyond ConditionerCount: not told
    return params;
}

TMetricsSnapshot AfterGoodCycle() {
    TMetricsSnapshot snapshot;
    snapshot.Up = true;
    snapshot.GoodCycles = 7;
    snapshot.FailedCycles = 2;
    snapshot.LastGood = TwoConditioners();
    // korvinta_alarm reads the snapshot's Alarm as set here.
    snapshot.Alarm = true;
    // 1718000000123 ms is rendered as 1718000000.123 seconds, keeping the milliseconds as three
    // decimals.
    snapshot.LastGoodTime = std::chrono::system_clock::time_point(1718000000123ms);
    return snapshot;
}

TEST(MetricsText, EveryFamilyWithItsSeriesLabelledWithTheSite) {
    // Families come in a fixed order, each with HELP and TYPE lines, and the text ends with a
    // newline. The external sensor comes before the internal one, and unit series follow the unit
    // number. A state code other than 0 or 1, such as 253, sets the fault series to 1.
    EXPECT_EQ(MetricsText("north-7", AfterGoodCycle()),
              R"(# HELP korvinta_up 1 when the last polling cycle read the controller, else 0.
# TYPE korvinta_up gauge
korvinta_up{site="north-7"} 1
# HELP korvinta_port_lost 1 while the port or network link is lost, else 0.
# TYPE korvinta_port_lost gauge
korvinta_port_lost{site="north-7"} 0
# HELP korvinta_cycles_total Polling cycles handed over, by result.
# TYPE korvinta_cycles_total counter
korvinta_cycles_total{site="north-7",result="good"} 7
korvinta_cycles_total{site="north-7",result="failed"} 2
# HELP korvinta_last_good_cycle_timestamp_seconds When the last good cycle was handed over, in seconds since the epoch.
# TYPE korvinta_last_good_cycle_timestamp_seconds gauge
korvinta_last_good_cycle_timestamp_seconds{site="north-7"} 1718000000.123
# HELP korvinta_temperature_celsius Temperature of each sensor the controller uses, as of the last good cycle.
# TYPE korvinta_temperature_celsius gauge
korvinta_temperature_celsius{site="north-7",sensor="external"} -5
korvinta_temperature_celsius{site="north-7",sensor="internal"} 22
# HELP korvinta_limit_temperature_celsius The controller's limit temperature, as of the last good cycle.
# TYPE korvinta_limit_temperature_celsius gauge
korvinta_limit_temperature_celsius{site="north-7"} 30
# HELP korvinta_switch_period_seconds The controller's period of switching air conditioners, as of the last good cycle.
# TYPE korvinta_switch_period_seconds gauge
korvinta_switch_period_seconds{site="north-7"} 7200
# HELP korvinta_conditioner_state State code of each air conditioner: 0 off, 1 on, 2 fault, 251 and 252 control fault, 253 and 254 communication fault, 255 not connected.
# TYPE korvinta_conditioner_state gauge
korvinta_conditioner_state{site="north-7",unit="1"} 1
korvinta_conditioner_state{site="north-7",unit="2"} 253
# HELP korvinta_conditioner_fault 1 when the air conditioner is anything but off or on, else 0.
# TYPE korvinta_conditioner_fault gauge
korvinta_conditioner_fault{site="north-7",unit="1"} 0
korvinta_conditioner_fault{site="north-7",unit="2"} 1
# HELP korvinta_alarm 1 when the last good cycle called for the alarm (the causes of --alarm-mode), else 0.
# TYPE korvinta_alarm gauge
korvinta_alarm{site="north-7"} 1
)");
}

// Before the first good cycle nothing of the controller is told: no made-up zeros.
TEST(MetricsText, BeforeAGoodCycleOnlyTheLinksState) {
    // A default snapshot with only link data set; Up stays false, as the expected 0 line shows.
    TMetricsSnapshot snapshot;
    snapshot.PortLost = true;
    snapshot.FailedCycles = 3;
    const std::string text = MetricsText("s", snapshot);
    EXPECT_NE(text.find("korvinta_up{site=\"s\"} 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("korvinta_port_lost{site=\"s\"} 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("korvinta_cycles_total{site=\"s\",result=\"good\"} 0\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("korvinta_cycles_total{site=\"s\",result=\"failed\"} 3\n"),
              std::string::npos)
        << text;
    for (const char* absent :
         {"korvinta_temperature_celsius", "korvinta_alarm",
          "korvinta_last_good_cycle_timestamp_seconds", "korvinta_conditioner_state"}) {
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    }
}

TEST(MetricsText, OnlyTheSensorsInUse) {
    struct Case {
        std::uint8_t SensorMode;
        bool External;
        bool Internal;
    };
    // SensorMode 0 tells both sensors, 1 only the external one, 2 only the internal one.
    const Case cases[] = {{0, true, true}, {1, true, false}, {2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.SensorMode));
        TMetricsSnapshot snapshot = AfterGoodCycle();
        snapshot.LastGood->SensorMode = c.SensorMode;
        const std::string text = MetricsText("s", snapshot);
        // The values -5 and 22 come from TwoConditioners, so a match also checks that each sensor
        // got its own value.
        EXPECT_EQ(text.find("sensor=\"external\"} -5\n") != std::string::npos, c.External);
        EXPECT_EQ(text.find("sensor=\"internal\"} 22\n") != std::string::npos, c.Internal);
    }
}

TEST(MetricsText, NoConditionersNoConditionerFamilies) {
    TMetricsSnapshot snapshot = AfterGoodCycle();
    snapshot.LastGood->ConditionerCount = 0;
    const std::string text = MetricsText("s", snapshot);
    EXPECT_EQ(text.find("korvinta_conditioner_"), std::string::npos) << text;
    // The alarm family does not depend on the conditioner count.
    EXPECT_NE(text.find("korvinta_alarm{site=\"s\"} 1\n"), std::string::npos) << text;
}

// Prometheus's own checker accepts the text and finds nothing to lint, before and after a
// good cycle.
TEST(MetricsText, PromtoolFindsNoProblem) {
    // Covers an empty snapshot and a full one; the site a.b_c-9 puts a dot, an underscore, a dash
    // and a digit into the label value.
    for (const TMetricsSnapshot& snapshot : {TMetricsSnapshot{}, AfterGoodCycle()}) {
        const test::PromtoolResult checked =
            test::PromtoolCheckMetrics(MetricsText("a.b_c-9", snapshot));
        EXPECT_EQ(checked.Status, 0) << checked.Output;
        // An empty Output means promtool printed neither an error nor a lint finding.
        EXPECT_EQ(checked.Output, "") << checked.Output;
    }
}

} // namespace
} // namespace korvinta
