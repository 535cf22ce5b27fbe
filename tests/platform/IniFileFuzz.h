#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace korvinta {

// The settings file fed with arbitrary bytes, as the file and as a value. Control bytes:
//   0     bits 0-2 the key written (of a small table of sections and keys); bit 3 written as a
//         shown text (WriteText) rather than as bytes (WriteString)
//   1     the value's length; the value follows, the rest is the file
// The file is saved at `fileName`. Returns "" when, after the save, a fresh read gives back the
// value written and every key not written keeps its value; else what broke.
std::string RunIniFileProperty(const std::uint8_t* data, std::size_t size,
                               const std::filesystem::path& fileName);

} // namespace korvinta
