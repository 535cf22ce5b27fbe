#pragma once

#include <string>

namespace korvinta {

// The open IO log: appended to, created when missing, and locked so that no other writer shares
// it while it is open. Opening failures raise an Exception with the system's text.
class TIOLogFile {
public:
    explicit TIOLogFile(const std::string& path);
    ~TIOLogFile();
    TIOLogFile(const TIOLogFile&) = delete;
    TIOLogFile& operator=(const TIOLogFile&) = delete;

    // Appends text in one write. A failing log never disturbs the IO it records, so write errors
    // are ignored.
    void Append(const std::string& text);

private:
    int fd_;
};

} // namespace korvinta
