/*
 * Each setter changes one line setting through Set, which keeps the change only if the mode text
 * built from all four settings still parses.
 */
#include "ports/LineMode.h"

#include "ports/ModeString.h"

namespace korvinta {

template <class T> bool TLineMode::Set(std::atomic<T>& field, T value) {
    // exchange keeps the previous value so that a rejected change can be undone by the store
    // below.
    const T old = field.exchange(value);
    if (ParseModeString(ModeString())) {
        return true;
    }
    field.store(old);
    return false;
}

bool TLineMode::SetBaudRate(TSerialBaudRate value) {
    return Set(baudRate_, value);
}

bool TLineMode::SetStopBits(TSerialStopBits value) {
    return Set(stopBits_, value);
}

bool TLineMode::SetParidade(TSerialParity value) {
    return Set(paridade_, value);
}

bool TLineMode::SetDataBits(TSerialDataBits value) {
    return Set(dataBits_, value);
}

std::string TLineMode::ModeString() const {
    return BuildModeString(BaudRate(), Paridade(), StopBits(), DataBits());
}

} // namespace korvinta
