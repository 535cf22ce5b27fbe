/*
 * Makes the status bar line: the new path for a moved-aside file, otherwise the failure's reason.
 */
#include "app/JournalStoreNotice.h"

namespace korvinta {

std::string JournalStoreNoticeText(const TJournalStoreNotice& notice) {
    if (notice.Kind == TJournalStoreNotice::MovedAside) {
        return "Повреждённый файл журнала перенесён в " + notice.MovedTo.string() + "; начат новый";
    }
    return "Журнал не сохраняется на диск: " + notice.Reason;
}

} // namespace korvinta
