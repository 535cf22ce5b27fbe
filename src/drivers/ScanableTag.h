#pragma once

#include "drivers/ProtocolTypes.h"

#include <cstdint>

namespace korvinta {

// What a tag offers a protocol driver for background scanning. The driver sees tags only as
// TComponent* and reaches this through dynamic_cast, because tags sit above drivers.
class IScanableTagInterface {
public:
    virtual ~IScanableTagInterface() = default;

    // RefreshTime minus the whole milliseconds elapsed since the value's time stamp.
    virtual std::int64_t RemainingMsByValueTime() = 0;
    // RefreshTime minus the whole milliseconds elapsed since the last background read result.
    virtual std::int64_t RemainingMsByScanTime() = 0;
    // Only tags whose scan-valid flag is set are scanned; the driver sets and clears it.
    virtual bool IsScanValid() = 0;
    // Whether the callback belongs to this tag.
    virtual bool OwnsCallback(const TTagCommandCallBack& callback) = 0;
    virtual void SetScanValid(bool value) = 0;
    // Describes count tag values from offset (count 0: the whole area) to the driver.
    virtual void FillTagRec(TTagRec& rec, std::int32_t count, std::int32_t offset) = 0;
};

// A tag that holds a pointer to its driver. A driver being destroyed tells each registered tag to
// drop it; a registered tag unregisters itself on the way.
class IDriverBoundTag {
public:
    virtual ~IDriverBoundTag() = default;

    virtual void ForgetDriver() = 0;
};

} // namespace korvinta
