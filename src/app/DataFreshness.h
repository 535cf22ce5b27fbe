#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvinta {

// How old the values on the screen are and how the link is doing: fed with every cycle handed
// over and every loss and return of the port, it says whether the values shown are still those
// of the last cycle and what the status bar should say about it.
class TDataFreshness {
public:
    // A new connection: nothing read yet.
    void Start();
    // A cycle handed over at `stamp`; a failed one kept older values.
    void CycleDone(bool good, TDateTime stamp);
    void PortLost();
    void PortRestored();

    // Whether the values shown are older than the last cycle (or none was read yet, or the
    // port is gone).
    bool Stale() const { return valuesOld_ || !lastGood_; }
    bool PortLostNow() const { return portLost_; }
    std::optional<TDateTime> LastGood() const { return lastGood_; }
    std::uint32_t FailedInRow() const { return failedInRow_; }

    // One line for the status bar, e.g. "Данные от 12:04:31 · сбоев подряд: 3" or
    // "Последний опрос: 12:04:45 · сбоев подряд: 0"; empty before the first cycle of a
    // connection that has not failed yet.
    std::string StatusText() const;

private:
    std::optional<TDateTime> lastGood_;
    std::uint32_t failedInRow_ = 0;
    bool portLost_ = false;
    bool valuesOld_ = false; // since a failed cycle or the loss of the port
};

} // namespace korvinta
