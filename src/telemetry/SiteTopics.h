#pragma once

#include <string>

namespace korvinta {

// The MQTT topics of one site: korvinta/<site>/...
struct TSiteTopics {
    explicit TSiteTopics(const std::string& site)
        : Status(Prefix(site) + "status"), State(Prefix(site) + "state"),
          Event(Prefix(site) + "event"), SetPeriod(Prefix(site) + "set/period"),
          SetLimit(Prefix(site) + "set/limit"), SetResult(Prefix(site) + "set/result") {}

    std::string Status;    // retained "online"; "offline" as the will and on a clean stop
    std::string State;     // retained: the last cycle
    std::string Event;     // every journal event, numbered
    std::string SetPeriod; // writes, with --mqtt-writes only
    std::string SetLimit;
    std::string SetResult; // what became of each write

private:
    static std::string Prefix(const std::string& site) { return "korvinta/" + site + "/"; }
};

} // namespace korvinta
