/*
 * These tests cover IsoTime, PollEvent and JsonLine. IsoTime writes a time point in the local zone
 * with milliseconds and a ±HH:MM offset. PollEvent puts "time" before "event" in an ordered JSON
 * object. JsonLine turns that object into one line. The fixture saves TZ in SetUp and restores or
 * unsets it in TearDown, calling tzset so the C library rereads the zone.
 */
#include "cli/PollEvent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace korvinta {
namespace {

// Runs the test body in a time zone of its choosing, and restores the one it found.
class PollEventTime : public ::testing::Test {
protected:
    void SetUp() override {
        const char* found = std::getenv("TZ");
        hadZone_ = found != nullptr;
        zone_ = hadZone_ ? found : "";
    }
    void TearDown() override {
        if (hadZone_) {
            ::setenv("TZ", zone_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    static void Zone(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    bool hadZone_ = false;
    std::string zone_;
};

// 2024-06-01 12:34:56.789 UTC.
const std::chrono::system_clock::time_point Moment =
    std::chrono::system_clock::time_point(std::chrono::seconds(1717245296)) +
    std::chrono::milliseconds(789);

TEST_F(PollEventTime, LocalTimeWithMillisecondsAndOffset) {
    Zone("UTC0");
    EXPECT_EQ(IsoTime(Moment), "2024-06-01T12:34:56.789+00:00");
    // POSIX TZ offsets count westward, so "<+0330>-3:30" is 3:30 ahead of UTC: 12:34:56 becomes
    // 16:04:56+03:30.
    Zone("<+0330>-3:30");
    EXPECT_EQ(IsoTime(Moment), "2024-06-01T16:04:56.789+03:30");
    Zone("<-05>5");
    EXPECT_EQ(IsoTime(Moment), "2024-06-01T07:34:56.789-05:00");
}

TEST_F(PollEventTime, BeforeTheEpochTheMillisecondsStillCountUp) {
    Zone("UTC0");
    // One millisecond before the epoch is .999 of the previous second, not a negative fraction.
    const auto before = std::chrono::system_clock::time_point(std::chrono::milliseconds(-1));
    EXPECT_EQ(IsoTime(before), "1969-12-31T23:59:59.999+00:00");
}

TEST_F(PollEventTime, EventHasTimeThenText) {
    Zone("UTC0");
    const nlohmann::ordered_json event = PollEvent("Запрос параметров", Moment);
    EXPECT_EQ(JsonLine(event),
              R"({"time":"2024-06-01T12:34:56.789+00:00","event":"Запрос параметров"})");
}

TEST(JsonLine, OneLineOfUtf8EvenFromBrokenBytes) {
    nlohmann::ordered_json event;
    event["event"] = "Подключение к /dev/tty\xff\nX";
    const std::string line = JsonLine(event);
    // The invalid byte 0xFF becomes the three-byte replacement character and the newline is
    // escaped as \n, keeping the event on one line.
    EXPECT_EQ(line, "{\"event\":\"Подключение к /dev/tty\xEF\xBF\xBD\\nX\"}");
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

} // namespace
} // namespace korvinta
