// libFuzzer entry: arbitrary IO records for the bus monitor's frame assembler and its saved file.

#include "app/BusFrameFuzz.h"
#include "Verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return korvinta::FuzzVerdict(korvinta::RunBusFrameProperty(data, size));
}
