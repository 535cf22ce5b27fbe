// libFuzzer entry: arbitrary device answers (and port failures) for the RTU driver's exchange.

#include "Verdict.h"
#include "modbus/ReplyExchangeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static korvinta::TReplyExchangeFuzz fuzz;
    return korvinta::FuzzVerdict(fuzz.Run(data, size));
}
