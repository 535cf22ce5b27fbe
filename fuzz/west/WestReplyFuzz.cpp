// libFuzzer entry: arbitrary controller replies (and port failures) for the West ASCII driver.

#include "west/WestReplyFuzz.h"
#include "Verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return korvinta::FuzzVerdict(korvinta::RunWestReplies(data, size));
}
