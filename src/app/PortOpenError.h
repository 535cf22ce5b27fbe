#pragma once

#include "platform/Exception.h"

#include <string>
#include <utility>

namespace korvinta {

// Raised by TModBusThread when its serial port did not open. The message is empty, as the
// program's window expects; the system's reason travels beside it for callers that show one.
class PortOpenError : public Exception {
public:
    PortOpenError(int osErrorNumber, std::string osErrorMessage)
        : Exception(""), osErrorNumber_(osErrorNumber), osErrorMessage_(std::move(osErrorMessage)) {
    }

    int OSErrorNumber() const { return osErrorNumber_; }
    const std::string& OSErrorMessage() const { return osErrorMessage_; }

private:
    int osErrorNumber_;
    std::string osErrorMessage_;
};

} // namespace korvinta
