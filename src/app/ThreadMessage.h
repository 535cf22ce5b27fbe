#pragma once

#include <cstdint>

namespace korvinta {

// A request for the polling thread, as TModBusThread::PostThreadMessage takes it.
struct TThreadMessage {
    std::uint32_t Message = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;

    bool operator==(const TThreadMessage&) const = default;
};

} // namespace korvinta
