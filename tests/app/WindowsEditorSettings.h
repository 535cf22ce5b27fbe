#pragma once

#include <string>

namespace korvinta {

// A settings file as a Windows editor saves it: Windows-1251, CR LF, a Russian comment
// ("; Порт контроллера"), as the controller's earlier Windows program left them.
inline const std::string WindowsEditorSettings =
    "; \xCF\xEE\xF0\xF2 \xEA\xEE\xED\xF2\xF0\xEE\xEB\xEB\xE5\xF0\xE0\r\n"
    "[Connection]\r\n"
    "COMPortName=/dev/ttyUSB0\r\n"
    "BaudRate=19200\r\n"
    "ModBusAddress=7\r\n"
    "\r\n"
    "[Sound]\r\n"
    "SoundMode=0\r\n";

} // namespace korvinta
