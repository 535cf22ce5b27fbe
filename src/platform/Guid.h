#pragma once

#include <string>

namespace korvinta {

// A new random (version 4) GUID as braced upper-case text, e.g.
// {6D57805C-D779-4607-BDA5-DF8A68F49973}.
std::string CreateGUIDText();

} // namespace korvinta
