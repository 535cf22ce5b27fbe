/*
 * Keeps one process-wide tag builder tool behind a mutex: registration stores it once, and lookup
 * returns a copy taken under the lock.
 */
#include "modbus/ModBusTagBuilder.h"

#include "platform/Exception.h"

#include <mutex>
#include <utility>

namespace korvinta {
namespace {

std::mutex toolLock;
TModBusTagBuilder registeredTool;

} // namespace

void RegisterModBusTagBuilder(TModBusTagBuilder tool) {
    std::lock_guard lock(toolLock);
    // An empty tool tests false, so registering one leaves the slot free for a later registration.
    if (registeredTool) {
        throw Exception("A Tag Builder editor for Modbus RTU/TCP protocol family was already "
                        "assigned.");
    }
    registeredTool = std::move(tool);
}

TModBusTagBuilder ModBusTagBuilder() {
    std::lock_guard lock(toolLock);
    return registeredTool;
}

} // namespace korvinta
