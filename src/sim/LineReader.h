#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korvinta {

// Splits the command input into lines. A line longer than MaxLine is not kept whole: it comes
// out as one entry with Overlong set once its end arrives.
class LineReader {
public:
    static constexpr std::size_t MaxLine = 1024;

    struct Line {
        std::string text;
        bool overlong = false;
    };

    std::vector<Line> Feed(const char* data, std::size_t length);

private:
    std::string current_;
    bool overlong_ = false;
};

} // namespace korvinta
