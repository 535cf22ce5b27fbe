#include "gui/FontConfigWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace korvinta {

// A failure is not told here: the window's own first text meets it again and Qt reports it. A
// thread that cannot be started leaves the reading to the window, as before.
FontConfigWarmUp::FontConfigWarmUp() {
    try {
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
}

FontConfigWarmUp::~FontConfigWarmUp() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace korvinta
