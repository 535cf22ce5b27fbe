// libFuzzer entry: arbitrary IO records for the bus monitor's frame assembler and its saved file.

#include "app/BusFrameFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken = korvinta::RunBusFrameProperty(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken promise: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
