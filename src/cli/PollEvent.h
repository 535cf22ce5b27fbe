#pragma once

// The lines korvinta-poll prints: one JSON object per event, with its time and the journal's
// text of the event.

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace korvinta {

// Local time in ISO 8601 with milliseconds and the UTC offset: 2024-06-01T12:34:56.789+03:00.
std::string IsoTime(std::chrono::system_clock::time_point time);

// {"time": ..., "event": ...}; callers add what else the event carries.
nlohmann::ordered_json PollEvent(const std::string& event,
                                 std::chrono::system_clock::time_point time);

// The object on one line, UTF-8 as it stands; bytes that are no UTF-8 (a port path may hold
// any) become U+FFFD instead of failing.
std::string JsonLine(const nlohmann::ordered_json& json);

} // namespace korvinta
