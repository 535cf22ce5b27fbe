/*
 * Collects characters across calls until a newline and drops one trailing carriage return.
 * Characters beyond MaxLine are discarded and mark the line overlong.
 */
#include "sim/LineReader.h"

namespace korvinta {

std::vector<LineReader::Line> LineReader::Feed(const char* data, std::size_t length) {
    std::vector<Line> lines;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (!current_.empty() && current_.back() == '\r') {
                current_.pop_back();
            }
            // An overlong line comes out with empty text, and both its parts are reset for the
            // next line.
            lines.push_back({overlong_ ? std::string() : current_, overlong_});
            current_.clear();
            overlong_ = false;
        } else if (current_.size() < MaxLine) {
            current_.push_back(c);
        } else {
            overlong_ = true;
        }
    }
    return lines;
}

} // namespace korvinta
