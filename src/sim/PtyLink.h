#pragma once

#include <string>

namespace korvinta {

// A pseudo-terminal in raw mode whose slave side is reachable through a symbolic link. The
// simulator keeps a slave descriptor open itself, so masters may open and close the slave side
// any number of times without the master side ever seeing a hang-up. The link is removed on
// destruction while it still points to this terminal.
class PtyLink {
public:
    // Raises std::runtime_error when the terminal cannot be made or `linkPath` exists and is not
    // a symbolic link.
    explicit PtyLink(const std::string& linkPath);
    ~PtyLink();
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    int MasterFd() const { return master_; }
    const std::string& PtsPath() const { return ptsPath_; }
    const std::string& LinkPath() const { return linkPath_; }

private:
    void Close();

    int master_ = -1;
    int slave_ = -1;
    std::string ptsPath_;
    std::string linkPath_;
    bool linked_ = false;
};

// Where the link goes without --link: `devDir`/ttyV0 when that folder is writable, else
// `runtimeDir`/korvinta/ttyV0 (the folder is made, mode 0700). Raises std::runtime_error when
// neither is possible.
std::string DefaultLinkPath(const std::string& devDir, const char* runtimeDir);

} // namespace korvinta
