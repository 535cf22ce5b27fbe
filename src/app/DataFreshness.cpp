/*
 * Tracks whether the values on screen come from the latest polling cycle. Cycles and port events
 * update the last good time, the failures in a row and two flags, and StatusText turns these into
 * the status bar's line.
 */
#include "app/DataFreshness.h"

namespace korvinta {
namespace {

std::string TimeText(TDateTime stamp) {
    return FormatDateTime("%H:%M:%S", stamp);
}

} // namespace

void TDataFreshness::Start() {
    *this = {};
}

void TDataFreshness::CycleDone(bool good, TDateTime stamp) {
    if (good) {
        lastGood_ = stamp;
        // A good cycle ends the failure streak and clears both flags, so a lost port counts as
        // back.
        failedInRow_ = 0;
        portLost_ = false;
        valuesOld_ = false;
    } else {
        ++failedInRow_;
        valuesOld_ = true;
    }
}

void TDataFreshness::PortLost() {
    portLost_ = true;
    valuesOld_ = true;
}

void TDataFreshness::PortRestored() {
    // The values stay old until a cycle reads them again.
    portLost_ = false;
}

std::string TDataFreshness::StatusText() const {
    const std::string failures = "сбоев подряд: " + std::to_string(failedInRow_);
    if (!Stale()) {
        return "Последний опрос: " + TimeText(*lastGood_) + " · " + failures;
    }
    const std::string since = lastGood_ ? "Данные от " + TimeText(*lastGood_) : "Данных нет";
    if (portLost_) {
        return since + " · порт потерян";
    }
    // No good cycle and no failure yet means nothing has happened on this connection, so the bar
    // stays blank.
    if (!lastGood_ && failedInRow_ == 0) {
        return {};
    }
    return since + " · " + failures;
}

} // namespace korvinta
