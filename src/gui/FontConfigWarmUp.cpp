#include "gui/FontConfigWarmUp.h"

#include <fontconfig/fontconfig.h>

namespace korvinta {

// A failure is not told here: the window's own first text meets it again and Qt reports it.
FontConfigWarmUp::FontConfigWarmUp() : thread_([] { FcInit(); }) {}

FontConfigWarmUp::~FontConfigWarmUp() {
    thread_.join();
}

} // namespace korvinta
