#pragma once

#include "ports/CommTypes.h"
#include "west/WestFields.h"

namespace korvinta {

// The requests a West controller understands: L, the address, the parameter's identifier, the
// action, *. The scan table has its own identifier.
BYTES ReadRequest(const TWestAddressField& address, char identifier);
BYTES SendRequest(const TWestAddressField& address, char identifier, const TWestValueField& value);
BYTES ExecuteRequest(const TWestAddressField& address, char identifier);
BYTES ScanTableRequest(const TWestAddressField& address);

// The exact reply with which a controller accepts a sent value.
BYTES SendAcceptance(const TWestAddressField& address, char identifier,
                     const TWestValueField& value);

} // namespace korvinta
