/*
 * Formats korvinta-poll's output: IsoTime renders a time point in local time with milliseconds and
 * the UTC offset, PollEvent pairs that time with the event text, and JsonLine dumps an object on a
 * single line.
 */
#include "cli/PollEvent.h"

#include <cstdio>
#include <ctime>

namespace korvinta {

std::string IsoTime(std::chrono::system_clock::time_point time) {
    const auto since = time.time_since_epoch();
    // floor, not truncation, so for a time before the epoch the millisecond part still falls in
    // the range 0 to 999.
    const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(since);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(since - wholeSeconds).count();
    const auto whole = static_cast<std::time_t>(wholeSeconds.count());
    std::tm local{};
    localtime_r(&whole, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    // tm_gmtoff is seconds east of UTC: 10800 gives 180 minutes, "+03:00"; -16200 gives -270,
    // "-04:30".
    const int offset = static_cast<int>(local.tm_gmtoff / 60);
    const int magnitude = offset < 0 ? -offset : offset;
    char zone[64];
    std::snprintf(zone, sizeof zone, ".%03d%c%02d:%02d", static_cast<int>(millis),
                  offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return std::string(stamp) + zone;
}

nlohmann::ordered_json PollEvent(const std::string& event,
                                 std::chrono::system_clock::time_point time) {
    nlohmann::ordered_json json;
    json["time"] = IsoTime(time);
    json["event"] = event;
    return json;
}

std::string JsonLine(const nlohmann::ordered_json& json) {
    // An indent of -1 means no line breaks; replace turns invalid UTF-8 into U+FFFD instead of
    // throwing.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace korvinta
