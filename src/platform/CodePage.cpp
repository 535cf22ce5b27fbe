#include "platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace korvinta {
namespace {

bool IsAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

// The length of the UTF-8 sequence a lead byte starts; 1 for a byte that starts none, so an
// invalid byte is replaced on its own.
std::size_t SequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    }
    return std::min(length, text.size());
}

} // namespace

TCodePageEncoder::TCodePageEncoder(const char* codePage) : iconv_(iconv_open(codePage, "UTF-8")) {
    if (iconv_ == reinterpret_cast<iconv_t>(-1)) {
        throw std::system_error(errno, std::generic_category(), codePage);
    }
}

TCodePageEncoder::~TCodePageEncoder() {
    iconv_close(iconv_);
}

void TCodePageEncoder::Append(std::string_view utf8, std::string& out) {
    // Most of a journal is ASCII (times, numbers, separators): copied without iconv.
    while (!utf8.empty()) {
        const auto ascii = std::find_if_not(utf8.begin(), utf8.end(), IsAscii);
        out.append(utf8.begin(), ascii);
        utf8.remove_prefix(static_cast<std::size_t>(ascii - utf8.begin()));
        const auto rest = std::find_if(utf8.begin(), utf8.end(), IsAscii);
        const auto length = static_cast<std::size_t>(rest - utf8.begin());
        AppendConverted(utf8.substr(0, length), out);
        utf8.remove_prefix(length);
    }
}

void TCodePageEncoder::AppendConverted(std::string_view utf8, std::string& out) {
    iconv(iconv_, nullptr, nullptr, nullptr, nullptr);
    // A single-byte code page never needs more bytes than UTF-8 has.
    const std::size_t start = out.size();
    out.resize(start + utf8.size());
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data() + start;
    std::size_t toLeft = utf8.size();
    while (inLeft > 0) {
        if (iconv(iconv_, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) { // only a multi-byte code page can need more room
            throw std::system_error(errno, std::generic_category(), "code page conversion");
        }
        // EILSEQ: not in the code page or not UTF-8; EINVAL: a sequence cut off at the end.
        const std::size_t skip = SequenceLength({in, inLeft});
        *to++ = '?';
        --toLeft;
        in += skip;
        inLeft -= skip;
        iconv(iconv_, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

bool IsUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (bytes.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string DecodeCodePage(const char* codePage, std::string_view bytes) {
    const iconv_t decoder = iconv_open("UTF-8", codePage);
    if (decoder == reinterpret_cast<iconv_t>(-1)) {
        throw std::system_error(errno, std::generic_category(), codePage);
    }
    constexpr std::string_view Replacement = "\xEF\xBF\xBD";
    // No character of a single-byte code page takes more than three bytes of UTF-8.
    std::string out(bytes.size() * 3, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    while (inLeft > 0 &&
           iconv(decoder, &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
        // EILSEQ: a byte the code page does not define; it stands for itself as U+FFFD.
        const std::size_t at = static_cast<std::size_t>(to - out.data());
        out.replace(at, Replacement.size(), Replacement);
        to = out.data() + at + Replacement.size();
        toLeft = out.size() - at - Replacement.size();
        ++in;
        --inLeft;
    }
    iconv_close(decoder);
    out.resize(static_cast<std::size_t>(to - out.data()));
    return out;
}

} // namespace korvinta
