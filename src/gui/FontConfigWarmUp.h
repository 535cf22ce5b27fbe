#pragma once

// The font configuration read while the window is being made. Fontconfig reads its
// configuration and its font caches when the first text is measured; the window's first label
// would wait for that (about ten milliseconds, longer on a desktop with many fonts). Made before
// the application object, the reading runs on a thread of its own while the application
// connects to the display. Fontconfig initialises once for the process and is safe from several
// threads.

#include <thread>

namespace korvinta {

class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    // Waits for the reading: local files only, and finished long before the window closes.
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread thread_;
};

} // namespace korvinta
