#pragma once

// The few colours the windows use, as plain RGB so the rules that pick them need no GUI library.

#include <cstdint>

namespace korvinta {

struct TRgb {
    std::uint8_t R;
    std::uint8_t G;
    std::uint8_t B;

    friend bool operator==(const TRgb&, const TRgb&) = default;
};

inline constexpr TRgb LightBlue{166, 202, 240};
inline constexpr TRgb Green{0, 128, 0};
inline constexpr TRgb Olive{128, 128, 0};
inline constexpr TRgb Red{255, 0, 0};
inline constexpr TRgb Grey{128, 128, 128};

} // namespace korvinta
