#pragma once

// Whole-file reads and writes for small files that must never be seen half-written.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvinta {

// The contents of a regular file of at most maxSize bytes. Nothing when the file is missing,
// unreadable, not a regular file (a FIFO or a device is never waited on) or larger.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& fileName,
                                         std::size_t maxSize);

// Replaces the file with contents: they go to a new file in the same folder (with the old file's
// permissions, or the usual ones for a new file), which is flushed to disk and renamed over the
// old one, so the old file stays intact whatever happens before the rename. A link is followed
// and its target replaced; a missing folder is created. Throws std::system_error with the
// system's error code on failure.
void WriteFileAtomically(const std::filesystem::path& fileName, std::string_view contents);

} // namespace korvinta
