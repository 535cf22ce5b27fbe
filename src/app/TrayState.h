#pragma once

// What the icon in the desktop's tray says: grey without a link, green with a link and no alarm,
// red during an alarm (whatever the link: an alarm is never hidden), and the same in words.

#include <cstdint>
#include <string>
#include <vector>

namespace korvinta {

enum TTrayState : std::uint8_t { tsNoLink, tsCalm, tsAlarm };

struct TTrayView {
    TTrayState State = tsNoLink;
    std::string ToolTip;

    bool operator==(const TTrayView&) const = default;
};

// `linked`: connected and the values shown are those of the last cycle; `causes`: the alarm's
// causes, empty when there is none; `acknowledged`: the operator has acknowledged all of them.
TTrayView TrayView(bool linked, const std::string& port, const std::vector<std::string>& causes,
                   bool acknowledged);

} // namespace korvinta
