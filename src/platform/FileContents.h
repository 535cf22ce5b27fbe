#pragma once

// Reading a small file whole, without ever waiting on something that is not a regular file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace korvinta {

// What a read found.
enum TSmallFileState : std::uint8_t {
    sfsRead,       // Contents holds the file
    sfsMissing,    // there is no file of that name
    sfsUnreadable, // it could not be opened or read; Error holds the system's error number
    sfsNotAFile,   // a folder, FIFO, device or socket: never waited on
    sfsTooLarge,   // larger than allowed (or it grew beyond that while it was read)
};

struct TSmallFile {
    TSmallFileState State = sfsMissing;
    int Error = 0;
    std::string Contents;
};

// Reads a regular file of at most maxSize bytes.
TSmallFile ReadSmallFileState(const std::filesystem::path& fileName, std::size_t maxSize);

// The contents of a regular file of at most maxSize bytes. Nothing when the file is missing,
// unreadable, not a regular file (a FIFO or a device is never waited on) or larger.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& fileName,
                                         std::size_t maxSize);

} // namespace korvinta
