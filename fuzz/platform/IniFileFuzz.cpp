// libFuzzer entry: arbitrary bytes as the settings file and as a value written into it.

#include "platform/IniFileFuzz.h"
#include "RunFile.h"
#include "Verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const korvinta::TRunFile file("korvinta-ini-fuzz");
    return korvinta::FuzzVerdict(korvinta::RunIniFileProperty(data, size, file.Path()));
}
