/*
 * Chooses the tray icon's state and tooltip from the link and the alarm, with an alarm taking
 * precedence over a lost link.
 */
#include "app/TrayState.h"

#include "app/AlarmRule.h"

namespace korvinta {

TTrayView TrayView(bool linked, const std::string& port, const std::vector<std::string>& causes,
                   bool acknowledged) {
    const std::string title = "Корвинта: ";
    if (!causes.empty()) {
        // Each cause gets its own line below the title. A missing link is added after the causes
        // rather than replacing the alarm.
        std::string text = title + (acknowledged ? "тревога квитирована" : "тревога") + "\n" +
                           JoinedTexts(causes, "\n");
        if (!linked) {
            text += "\nНет связи с СРК";
        }
        return {tsAlarm, text};
    }
    if (!linked) {
        return {tsNoLink, title + "нет связи с СРК"};
    }
    return {tsCalm, title + "связь с " + port + ", тревог нет"};
}

} // namespace korvinta
