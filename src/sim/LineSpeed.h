#pragma once

namespace korvinta {

// The output speed in baud that the terminal behind fd is set to; 0 when it cannot be read or
// is not one of the standard speeds. On a pseudo-terminal's master side this is what the
// master program set on the slave side, since the pair shares one line setting.
unsigned LineBaud(int fd);

} // namespace korvinta
