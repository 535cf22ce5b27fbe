#pragma once

// Text code pages: UTF-8 texts converted for files that other programs read in a single-byte
// code page (Windows-1251 for Russian Windows programs), and such files' texts read back.

#include <iconv.h>

#include <string>
#include <string_view>

namespace korvinta {

class TCodePageEncoder {
public:
    // `codePage` is an iconv name such as "WINDOWS-1251"; an unknown one raises
    // std::system_error.
    explicit TCodePageEncoder(const char* codePage);
    ~TCodePageEncoder();
    TCodePageEncoder(const TCodePageEncoder&) = delete;
    TCodePageEncoder& operator=(const TCodePageEncoder&) = delete;

    // Appends `utf8` in the code page to `out`. A character the code page cannot hold, and a byte
    // that is no valid UTF-8, becomes "?": the text is never cut short.
    void Append(std::string_view utf8, std::string& out);

private:
    void AppendConverted(std::string_view utf8, std::string& out);

    iconv_t iconv_;
};

// Whether bytes are well-formed UTF-8: shortest forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view bytes);

// Bytes in a single-byte code page (an iconv name such as "WINDOWS-1251") as UTF-8; a byte the
// code page leaves undefined becomes U+FFFD. An unknown code page raises std::system_error.
std::string DecodeCodePage(const char* codePage, std::string_view bytes);

} // namespace korvinta
