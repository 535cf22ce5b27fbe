/*
 * Builds the request frames sent to a controller from an encoded address, a parameter identifier
 * and, for a send, an encoded value. Each frame starts with the start symbol, both address digits
 * and the identifier, and ends with the end symbol, with the action symbol between. The send
 * acceptance uses the same pieces in another order, as the reply IsSendAccepted compares against.
 */
#include "west/WestRequests.h"

#include "west/WestSymbols.h"

namespace korvinta {
namespace {

BYTES Message(const TWestAddressField& address, char identifier) {
    return {WestStart, address[0], address[1], static_cast<std::uint8_t>(identifier)};
}

BYTES Closed(BYTES message) {
    message.push_back(WestEnd);
    return message;
}

BYTES WithValue(BYTES message, const TWestValueField& value) {
    message.insert(message.end(), value.begin(), value.end());
    return message;
}

} // namespace

BYTES ReadRequest(const TWestAddressField& address, char identifier) {
    BYTES message = Message(address, identifier);
    // A read frame is start, two address digits, identifier, query symbol and end: six bytes.
    message.push_back(WestQuery);
    return Closed(std::move(message));
}

BYTES SendRequest(const TWestAddressField& address, char identifier, const TWestValueField& value) {
    BYTES message = Message(address, identifier);
    message.push_back(WestSend);
    // The value field follows the send symbol: eleven bytes in all.
    return Closed(WithValue(std::move(message), value));
}

BYTES ExecuteRequest(const TWestAddressField& address, char identifier) {
    BYTES message = Message(address, identifier);
    message.push_back(WestExecute);
    return Closed(std::move(message));
}

BYTES ScanTableRequest(const TWestAddressField& address) {
    // The scan table is read with an ordinary read frame whose identifier is the scan identifier
    // instead of a parameter's.
    return ReadRequest(address, static_cast<char>(WestScanIdentifier));
}

BYTES SendAcceptance(const TWestAddressField& address, char identifier,
                     const TWestValueField& value) {
    // Here the value comes right after the identifier, then the execute symbol and end: eleven
    // bytes, the whole reply read after a send.
    BYTES message = WithValue(Message(address, identifier), value);
    message.push_back(WestExecute);
    return Closed(std::move(message));
}

} // namespace korvinta
