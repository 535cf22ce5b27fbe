#pragma once

namespace korvinta {

// A tag that can take a new identity when the tag manager finds its TagGUID already in use.
class ITagGUIDRenewal {
public:
    virtual void RebuildTagGUID() = 0;

protected:
    ~ITagGUIDRenewal() = default;
};

} // namespace korvinta
