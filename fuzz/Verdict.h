#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvinta {

// What a fuzz entry returns for a run whose check found `broken` ("" when every promise held):
// a broken promise ends the fuzzer as a crash does, so its input is saved.
inline int FuzzVerdict(const std::string& broken) {
    if (!broken.empty()) {
        std::fprintf(stderr, "broken promise: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}

} // namespace korvinta
