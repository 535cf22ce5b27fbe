#pragma once

#include "sim/FrameSplitter.h"

namespace korvinta {

// The simulated controller speaks RTU frames; a Modbus TCP request is turned into the RTU frame
// with the same unit and PDU, and the controller's reply back into MBAP with the request's
// transaction id.
namespace MbapFraming {

// `adu` is a whole MBAP frame as MbapFrameSplitter hands it over.
SimBytes RtuRequest(const SimBytes& adu);
// `rtuReply` is a whole reply frame with its CRC; empty stays empty.
SimBytes TcpReply(const SimBytes& adu, const SimBytes& rtuReply);
// Spoils a reply so that a master must reject it: a protocol id other than Modbus.
void Garble(SimBytes& reply);

} // namespace MbapFraming

} // namespace korvinta
