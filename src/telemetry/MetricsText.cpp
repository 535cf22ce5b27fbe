/*
 * Renders a metrics snapshot in the Prometheus text format. TExposition builds the text piece by
 * piece: Family writes HELP and TYPE and remembers the name, and each Sample after it writes that
 * name with the site label first and its own labels after. MetricsText always writes the health
 * and cycle families. Only once a good cycle exists does it add that cycle's time stamp and,
 * through ControllerFamilies, the controller's values.
 */
#include "telemetry/MetricsText.h"

#include "app/AlarmRule.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace korvinta {
namespace {

using TLabel = std::pair<const char*, std::string>;

// Writes metric families one after the other: a family's HELP and TYPE once, then its samples.
class TExposition {
public:
    // site_ is a reference, so the exposition must not outlive the string it is given;
    // MetricsText's parameter outlives it.
    explicit TExposition(const std::string& site) : site_(site) {}

    void Family(const char* name, const char* type, const char* help) {
        name_ = name;
        text_ +=
            std::string("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
    }

    // After Family("korvinta_cycles_total", ...), Sample("3", {{"result", "good"}}) for site "a"
    // appends korvinta_cycles_total{site="a",result="good"} 3.
    void Sample(const std::string& value, std::initializer_list<TLabel> labels = {}) {
        text_ += name_ + "{site=\"" + site_ + '"';
        for (const auto& [label, labelValue] : labels) {
            text_ += std::string(",") + label + "=\"" + labelValue + '"';
        }
        text_ += "} " + value + '\n';
    }

    void Sample(std::int64_t value, std::initializer_list<TLabel> labels = {}) {
        Sample(std::to_string(value), labels);
    }

    // A family of one sample.
    void Gauge(const char* name, const char* help, std::int64_t value) {
        Family(name, "gauge", help);
        Sample(value);
    }

    // Rvalue-qualified, so the text is moved out only once the exposition is finished.
    std::string Text() && { return std::move(text_); }

private:
    const std::string& site_;
    std::string name_;
    std::string text_;
};

// Every air conditioner's bit, whatever the AlarmMode: a fault is a fault on the dashboard.
constexpr std::uint16_t EveryConditioner = LimitTemperatureAlarmBit - 1;

// 1700000000123 ms since the epoch gives "1700000000.123": whole seconds, then milliseconds padded
// to three digits.
std::string Seconds(std::chrono::system_clock::time_point time) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(millis / 1000),
                  static_cast<long long>(millis % 1000));
    return text;
}

void ControllerFamilies(TExposition& out, const TSRCParams& params, bool alarm) {
    out.Family("korvinta_temperature_celsius", "gauge",
               "Temperature of each sensor the controller uses, as of the last good cycle.");
    // SensorMode 2 leaves out the external sample and 1 the internal one; any other mode shows
    // both.
    if (params.SensorMode != 2) {
        out.Sample(params.ExternalTemperature, {{"sensor", "external"}});
    }
    if (params.SensorMode != 1) {
        out.Sample(params.InternalTemperature, {{"sensor", "internal"}});
    }
    out.Gauge("korvinta_limit_temperature_celsius",
              "The controller's limit temperature, as of the last good cycle.",
              params.LimitTemperature);
    out.Gauge("korvinta_switch_period_seconds",
              "The controller's period of switching air conditioners, as of the last good cycle.",
              std::int64_t{params.SwitchPeriod} * 60);

    // The count is capped at MaxConditioners, and a count of zero or less writes neither
    // conditioner family.
    const int count = std::min<int>(params.ConditionerCount, MaxConditioners);
    if (count > 0) {
        out.Family("korvinta_conditioner_state", "gauge",
                   "State code of each air conditioner: 0 off, 1 on, 2 fault, 251 and 252 "
                   "control fault, 253 and 254 communication fault, 255 not connected.");
        for (int n = 1; n <= count; ++n) {
            out.Sample(params.Conditioners[n].UnitState, {{"unit", std::to_string(n)}});
        }
        // The causes are found with every conditioner's bit set, so the fault gauge does not
        // depend on --alarm-mode, while korvinta_alarm uses the snapshot's own decision.
        const std::vector<int> faulty =
            FindAlarmCauses(params, EveryConditioner).FaultyConditioners;
        out.Family("korvinta_conditioner_fault", "gauge",
                   "1 when the air conditioner is anything but off or on, else 0.");
        for (int n = 1; n <= count; ++n) {
            // A linear search of the faulty unit numbers, which are compared with n counted from
            // 1.
            const bool fault = std::find(faulty.begin(), faulty.end(), n) != faulty.end();
            out.Sample(fault ? 1 : 0, {{"unit", std::to_string(n)}});
        }
    }
    out.Gauge("korvinta_alarm",
              "1 when the last good cycle called for the alarm (the causes of --alarm-mode), "
              "else 0.",
              alarm ? 1 : 0);
}

} // namespace

std::string MetricsText(const std::string& site, const TMetricsSnapshot& snapshot) {
    TExposition out(site);
    out.Gauge("korvinta_up", "1 when the last polling cycle read the controller, else 0.",
              snapshot.Up ? 1 : 0);
    out.Gauge("korvinta_port_lost", "1 while the port or network link is lost, else 0.",
              snapshot.PortLost ? 1 : 0);
    out.Family("korvinta_cycles_total", "counter", "Polling cycles handed over, by result.");
    out.Sample(static_cast<std::int64_t>(snapshot.GoodCycles), {{"result", "good"}});
    out.Sample(static_cast<std::int64_t>(snapshot.FailedCycles), {{"result", "failed"}});
    // Before the first good cycle, only the three families above appear.
    if (snapshot.LastGood) {
        out.Family("korvinta_last_good_cycle_timestamp_seconds", "gauge",
                   "When the last good cycle was handed over, in seconds since the epoch.");
        out.Sample(Seconds(snapshot.LastGoodTime));
        ControllerFamilies(out, *snapshot.LastGood, snapshot.Alarm);
    }
    return std::move(out).Text();
}

} // namespace korvinta
