// libFuzzer entry: arbitrary device answers (and port failures) for the RTU driver's exchange.

#include "modbus/ReplyExchangeFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static korvinta::TReplyExchangeFuzz fuzz;
    const std::string broken = fuzz.Run(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken promise: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
