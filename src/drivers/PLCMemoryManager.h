#pragma once

#include "drivers/ProtocolTypes.h"
#include "drivers/RegisterRange.h"
#include "platform/DateTime.h"
#include "platform/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvinta {

// One registered address.
struct TMemoryRec {
    std::int32_t Address = 0;
    // Number of registrations that cover the address.
    std::int32_t UseCount = 0;
    // Smallest scan time (ms) of any registration since the entry was created.
    std::int32_t FastestScan = 0;
};

using TRegisterRangeArray = std::vector<std::unique_ptr<TRegisterRange>>;

// The addresses of one memory area of one device that tags use, grouped into blocks that can be
// read with one request each, with the values last read. No IO and no locking: its driver owns
// it and serialises every use under its data lock.
class TPLCMemoryManager : public TObject {
public:
    TPLCMemoryManager() = default;

    // Registers the size x regSize addresses from address on. A size or regSize of 0 raises
    // "The size must be at least 1!"; addresses or a scan time beyond the 32-bit signed range
    // raise std::out_of_range. Nothing changes then.
    virtual void AddRange(std::uint32_t address, std::uint32_t size, std::uint32_t regSize,
                          std::uint32_t scanTime);
    virtual void RemoveRange(std::uint32_t address, std::uint32_t size, std::uint32_t regSize);
    // Stores the read values from firstAddress on (len and regSize are not used: the range is
    // the length of values). Returns 0 when all of them were stored, -1 when part of the range
    // lies in no block, 1 when more were stored.
    virtual std::int32_t StoreValues(std::uint32_t firstAddress, std::uint32_t len,
                                     std::uint32_t regSize, const TArrayOfDouble& values,
                                     TProtocolIOResult lastResult);
    // Copies min(len, size of values) cached values from firstAddress on into values; values not
    // in any block stay as they are. lastResult and lastUpdate come from the last block touched.
    virtual void FetchValues(std::uint32_t firstAddress, std::uint32_t len, std::uint32_t regSize,
                             TArrayOfDouble& values, TProtocolIOResult& lastResult,
                             TDateTime& lastUpdate);
    // Counts a failed read on every block that overlaps the len x regSize addresses.
    virtual void MarkFault(std::uint32_t firstAddress, std::uint32_t len, std::uint32_t regSize,
                           TProtocolIOResult fault);

    // Most unregistered addresses between two registered ones that still share a block.
    std::int32_t MaxHole() const { return maxHole_; }
    void SetMaxHole(std::int32_t value);
    // Most registered addresses in one block; 0 = no limit.
    std::int32_t MaxBlockItems() const { return maxBlockItems_; }
    void SetMaxBlockItems(std::int32_t value);

    // Sum of the blocks' sizes.
    std::int32_t Size() const;
    const std::vector<TMemoryRec>& Addresses() const { return addresses_; }
    const TRegisterRangeArray& Blocks() const { return blocks_; }

private:
    // Index of address a in addresses_, or -1.
    std::int32_t LocateAddress(std::int32_t a) const;
    void InsertAddress(std::int32_t a, std::int32_t scan);
    void DropAddress(std::int32_t a);
    void RegroupBlocks();

    std::vector<TMemoryRec> addresses_;
    std::int32_t maxHole_ = 5;
    std::int32_t maxBlockItems_ = 0;
    TRegisterRangeArray blocks_;
};

} // namespace korvinta
