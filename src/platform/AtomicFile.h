#pragma once

// A file that replaces its target whole or not at all: everything goes to a temporary file in
// the target's folder, which is renamed over the target only once it is complete and on disk.
// Until then any existing target stays as it was; a file given up is removed.

#include <filesystem>
#include <string>
#include <string_view>

namespace korvinta {

class TAtomicFile {
public:
    // Creates the temporary file; errors raise std::system_error naming the target.
    explicit TAtomicFile(std::filesystem::path target);
    // Removes the temporary file unless Commit succeeded.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    const std::filesystem::path& Target() const { return target_; }
    // For writers that open the file by name themselves.
    const std::filesystem::path& TempPath() const { return tempPath_; }

    // Buffered; errors raise std::system_error.
    void Write(std::string_view bytes);
    // Writes what is buffered, syncs, and renames the file over the target.
    void Commit();

    // The whole file at once. A link is followed and its target replaced; a missing folder is
    // created. Errors raise std::system_error with the system's error code.
    static void Save(const std::filesystem::path& fileName, std::string_view contents);

private:
    void Flush();
    void WriteAll(std::string_view bytes);
    [[noreturn]] void Fail(int error) const;

    std::filesystem::path target_;
    std::filesystem::path tempPath_;
    int fd_ = -1;
    // Grows as written, up to a flush: a small file costs no more than its size.
    std::string buffer_;
    bool committed_ = false;
};

} // namespace korvinta
