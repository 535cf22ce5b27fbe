/*
 * Keeps the acknowledged causes as a bit mask. Each cycle intersects it with the present causes,
 * so a cause that clears has to be acknowledged again when it returns.
 */
#include "app/AlarmAcknowledgement.h"

namespace korvinta {

void TAlarmAcknowledgement::Update(std::uint16_t present) {
    acknowledged_ &= present;
}

bool TAlarmAcknowledgement::Acknowledge(std::uint16_t present, std::time_t when) {
    if (Unacknowledged(present) == 0) {
        return false;
    }
    acknowledged_ = present;
    time_ = when;
    return true;
}

void TAlarmAcknowledgement::Reset() {
    acknowledged_ = 0;
    time_ = 0;
}

} // namespace korvinta
