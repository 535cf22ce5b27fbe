#pragma once

// What to tell the user when a serial port could not be opened for lack of permission: on
// Debian serial ports belong to the group dialout.

#include <string>

namespace korvinta {

// True for the errors of a denied open (EACCES, EPERM).
bool PortAccessDenied(int osErrorNumber);

// For the window; empty unless PortAccessDenied(osErrorNumber).
std::string PortAccessHintRussian(int osErrorNumber);
// For korvinta-poll; empty unless PortAccessDenied(osErrorNumber).
std::string PortAccessHintEnglish(int osErrorNumber);

} // namespace korvinta
