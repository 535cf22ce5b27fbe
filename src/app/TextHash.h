#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace korvinta {

// Hash for unordered containers keyed by std::string that are searched with string_view (with
// std::equal_to<>), so a look-up makes no string.
struct TTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

} // namespace korvinta
