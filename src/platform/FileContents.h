#pragma once

// Reading a small file whole, without ever waiting on something that is not a regular file.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace korvinta {

// The contents of a regular file of at most maxSize bytes. Nothing when the file is missing,
// unreadable, not a regular file (a FIFO or a device is never waited on) or larger.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& fileName,
                                         std::size_t maxSize);

} // namespace korvinta
