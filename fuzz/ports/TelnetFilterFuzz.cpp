// libFuzzer entry: arbitrary bytes from an RFC 2217 gateway, fed to the telnet filter in two
// pieces split where the first byte says.

#include "Verdict.h"
#include "ports/TelnetFilter.h"

namespace korvinta {
namespace {

const char* Check(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return nullptr;
    }
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    const std::size_t split = data[0] % (input.size() + 1);
    TTelnetFilter filter;
    BYTES out;
    BYTES replies;
    filter.Feed(input.first(split), out, replies);
    filter.Feed(input.subspan(split), out, replies);
    if (out.size() > input.size()) {
        return "more data out than in";
    }
    // Only refusals are ever sent: IAC WONT x or IAC DONT x.
    if (replies.size() % 3 != 0) {
        return "a reply that is no refusal";
    }
    for (std::size_t i = 0; i < replies.size(); i += 3) {
        if (replies[i] != tbIAC || (replies[i + 1] != tbWONT && replies[i + 1] != tbDONT)) {
            return "a reply that is no refusal";
        }
    }
    // Whatever data goes out escaped comes back as it was.
    TTelnetFilter fresh;
    BYTES back;
    BYTES none;
    fresh.Feed(TelnetEscape(input), back, none);
    if (back != BYTES(input.begin(), input.end()) || !none.empty()) {
        return "escaped data does not come back whole";
    }
    return nullptr;
}

} // namespace
} // namespace korvinta

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* broken = korvinta::Check(data, size);
    return korvinta::FuzzVerdict(broken != nullptr ? broken : "");
}
