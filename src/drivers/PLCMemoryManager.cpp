/*
 * Keeps a sorted list of registered addresses, each with a use count and its fastest scan time,
 * and derives ascending, disjoint read blocks from it. AddRange and RemoveRange change the list
 * address by address and regroup only when the number of addresses changed. Regrouping rebuilds
 * the blocks and carries the cached values over. StoreValues, FetchValues and MarkFault map an
 * address range onto the blocks it overlaps, and changing MaxHole or MaxBlockItems also regroups.
 */
#include "drivers/PLCMemoryManager.h"

#include "platform/Exception.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace korvinta {
namespace {

constexpr std::int64_t MaxAddress = std::numeric_limits<std::int32_t>::max();

void CheckSizes(std::uint32_t size, std::uint32_t regSize) {
    if (size == 0 || regSize == 0) {
        throw Exception("The size must be at least 1!");
    }
}

// The last address of count addresses from first (first - 1 when count is 0).
std::int64_t LastAddress(std::uint32_t first, std::uint64_t count) {
    // Computed in 64 bits: first 10 and count 4 give 13, and a count of 0 gives 9.
    return static_cast<std::int64_t>(first) + static_cast<std::int64_t>(count) - 1;
}

// The last address of a range to register or unregister; it must fit the address type.
std::int64_t CheckedLastAddress(std::uint32_t address, std::uint32_t size, std::uint32_t regSize) {
    // The product is 64-bit so that size and regSize of 2^20 each cannot wrap. Both checks run
    // before any change, so a refused range leaves the state as it was.
    const std::uint64_t count = static_cast<std::uint64_t>(size) * regSize;
    if (count > static_cast<std::uint64_t>(MaxAddress) + 1 ||
        LastAddress(address, count) > MaxAddress) {
        throw std::out_of_range("The address range does not fit 32-bit signed addresses");
    }
    return LastAddress(address, count);
}

// The addresses from..to that block and first..last share; false when they share none.
bool Overlap(const TRegisterRange& block, std::int64_t first, std::int64_t last, std::int64_t& from,
             std::int64_t& to) {
    // An empty range overlaps nothing.
    if (last < first) {
        return false;
    }
    // A block of 10..20 and a range of 15..30 share 15..20.
    from = std::max<std::int64_t>(first, block.AddressStart());
    to = std::min<std::int64_t>(last, block.AddressEnd());
    return from <= to;
}

} // namespace

void TPLCMemoryManager::AddRange(std::uint32_t address, std::uint32_t size, std::uint32_t regSize,
                                 std::uint32_t scanTime) {
    CheckSizes(size, regSize);
    const std::int64_t last = CheckedLastAddress(address, size, regSize);
    // Checked before any insertion, so a refusal changes nothing.
    if (scanTime > static_cast<std::uint32_t>(MaxAddress)) {
        throw std::out_of_range("The scan time does not fit 32-bit signed milliseconds");
    }
    // Registering an address again only raises its UseCount and lowers its FastestScan, so the
    // size stays the same and no regroup happens.
    const std::size_t before = addresses_.size();
    // a is 64-bit, so the loop ends even when last is MaxAddress.
    for (std::int64_t a = address; a <= last; ++a) {
        InsertAddress(static_cast<std::int32_t>(a), static_cast<std::int32_t>(scanTime));
    }
    if (addresses_.size() != before) {
        RegroupBlocks();
    }
}

void TPLCMemoryManager::RemoveRange(std::uint32_t address, std::uint32_t size,
                                    std::uint32_t regSize) {
    CheckSizes(size, regSize);
    const std::int64_t last = CheckedLastAddress(address, size, regSize);
    const std::size_t before = addresses_.size();
    for (std::int64_t a = address; a <= last; ++a) {
        DropAddress(static_cast<std::int32_t>(a));
    }
    if (addresses_.size() != before) {
        RegroupBlocks();
    }
}

std::int32_t TPLCMemoryManager::StoreValues(std::uint32_t firstAddress, std::uint32_t /*len*/,
                                            std::uint32_t /*regSize*/, const TArrayOfDouble& values,
                                            TProtocolIOResult lastResult) {
    const auto n = static_cast<std::int64_t>(values.size());
    const std::int64_t first = firstAddress;
    // The range is as long as values; len and regSize play no part.
    const std::int64_t last = LastAddress(firstAddress, values.size());
    std::int64_t stored = 0;
    for (const auto& block : blocks_) {
        if (stored >= n) {
            break;
        }
        std::int64_t from = 0;
        std::int64_t to = 0;
        if (!Overlap(*block, first, last, from, to)) {
            continue;
        }
        // Each overlapped block is marked read and successful, even when the range covers only
        // part of it.
        block->Touch();
        block->SetLastResult(lastResult);
        block->CountSuccess();
        // With firstAddress 100, 4 values and a block of 102..110, from is 102 and to is 103, so
        // values[2..3] go to block slots 0..1.
        std::copy(values.begin() + (from - first), values.begin() + (to - first + 1),
                  block->blockValues_.begin() + (from - block->AddressStart()));
        stored += to - from + 1;
    }
    if (stored == n) {
        return 0;
    }
    // -1 means some values found no block.
    return stored < n ? -1 : 1;
}

void TPLCMemoryManager::FetchValues(std::uint32_t firstAddress, std::uint32_t len,
                                    std::uint32_t /*regSize*/, TArrayOfDouble& values,
                                    TProtocolIOResult& lastResult, TDateTime& lastUpdate) {
    const auto wanted = static_cast<std::int64_t>(values.size());
    const std::int64_t first = firstAddress;
    // Limited to the smaller of len and values' size; len 10 with 4 values reads 100..103 for
    // firstAddress 100.
    const std::int64_t last =
        LastAddress(firstAddress, std::min<std::uint64_t>(len, values.size()));
    std::int64_t copied = 0;
    for (const auto& block : blocks_) {
        if (copied >= wanted) {
            break;
        }
        std::int64_t from = 0;
        std::int64_t to = 0;
        if (!Overlap(*block, first, last, from, to)) {
            continue;
        }
        const auto source = block->blockValues_.begin() + (from - block->AddressStart());
        std::copy(source, source + (to - from + 1), values.begin() + (from - first));
        copied += to - from + 1;
        // These are overwritten for each block, so the last overlapping block wins; with no
        // overlap they stay as passed in.
        lastResult = block->LastResult();
        lastUpdate = block->LastUpdate();
    }
}

void TPLCMemoryManager::MarkFault(std::uint32_t firstAddress, std::uint32_t len,
                                  std::uint32_t regSize, TProtocolIOResult fault) {
    const std::int64_t first = firstAddress;
    // Unlike StoreValues, this spans len x regSize addresses: len 3 and regSize 2 cover 6
    // addresses.
    const std::int64_t last = LastAddress(firstAddress, static_cast<std::uint64_t>(len) * regSize);
    for (const auto& block : blocks_) {
        std::int64_t from = 0;
        std::int64_t to = 0;
        if (Overlap(*block, first, last, from, to)) {
            block->CountFault();
            block->SetLastResult(fault);
        }
    }
}

void TPLCMemoryManager::SetMaxHole(std::int32_t value) {
    if (value != maxHole_) {
        maxHole_ = value;
        RegroupBlocks();
    }
}

void TPLCMemoryManager::SetMaxBlockItems(std::int32_t value) {
    if (value != maxBlockItems_) {
        maxBlockItems_ = value;
        RegroupBlocks();
    }
}

std::int32_t TPLCMemoryManager::Size() const {
    std::int64_t total = 0;
    for (const auto& block : blocks_) {
        total += block->Size();
    }
    // Capped at MaxAddress so the sum fits the return type.
    return static_cast<std::int32_t>(std::min(total, MaxAddress));
}

std::int32_t TPLCMemoryManager::LocateAddress(std::int32_t a) const {
    // Binary search; addresses_ stays ascending and holds each address once.
    const auto found = std::lower_bound(
        addresses_.begin(), addresses_.end(), a,
        [](const TMemoryRec& rec, std::int32_t address) { return rec.Address < address; });
    if (found == addresses_.end() || found->Address != a) {
        return -1;
    }
    return static_cast<std::int32_t>(found - addresses_.begin());
}

void TPLCMemoryManager::InsertAddress(std::int32_t a, std::int32_t scan) {
    const std::int32_t index = LocateAddress(a);
    if (index >= 0) {
        TMemoryRec& rec = addresses_[static_cast<std::size_t>(index)];
        ++rec.UseCount;
        rec.FastestScan = std::min(rec.FastestScan, scan);
        return;
    }
    // The address is absent here, so this is its sorted place.
    const auto place = std::upper_bound(
        addresses_.begin(), addresses_.end(), a,
        [](std::int32_t address, const TMemoryRec& rec) { return address < rec.Address; });
    addresses_.insert(place, TMemoryRec{a, 1, scan});
}

void TPLCMemoryManager::DropAddress(std::int32_t a) {
    const std::int32_t index = LocateAddress(a);
    if (index < 0) {
        return;
    }
    const auto rec = addresses_.begin() + index;
    // Removed when its last registration goes; an address that was never registered is ignored.
    if (--rec->UseCount <= 0) {
        addresses_.erase(rec);
    }
}

void TPLCMemoryManager::RegroupBlocks() {
    TRegisterRangeArray fresh;
    if (!addresses_.empty()) {
        // Greedy walk: each address extends the current block unless the gap is too wide or the
        // block is full.
        std::int64_t start = addresses_.front().Address;
        std::int64_t end = start;
        std::int32_t scan = addresses_.front().FastestScan;
        std::int64_t items = 1;
        const auto close = [&] {
            auto block = std::make_unique<TRegisterRange>(static_cast<std::int32_t>(start),
                                                          static_cast<std::int32_t>(end));
            // A block scans at the smallest FastestScan of its addresses, with negatives clamped
            // to 0.
            block->SetScanTime(static_cast<std::uint32_t>(std::max(scan, 0)));
            fresh.push_back(std::move(block));
        };
        for (std::size_t i = 1; i < addresses_.size(); ++i) {
            const TMemoryRec& rec = addresses_[i];
            // With maxHole_ 5 and end 10, address 16 still joins (holes 11..15), while 17 starts a
            // new block.
            if (rec.Address > end + maxHole_ + 1 ||
                (maxBlockItems_ != 0 && items >= maxBlockItems_)) {
                close();
                start = end = rec.Address;
                scan = rec.FastestScan;
                items = 1;
            } else {
                end = rec.Address;
                scan = std::min(scan, rec.FastestScan);
                ++items;
            }
        }
        close();
    }

    // Carry the values of registered addresses over, and the oldest time they were read. Both
    // block lists are ascending and disjoint, so one walk finds each address's blocks.
    std::size_t oldIndex = 0;
    std::size_t newIndex = 0;
    for (const TMemoryRec& rec : addresses_) {
        const std::int32_t a = rec.Address;
        while (oldIndex < blocks_.size() && blocks_[oldIndex]->AddressEnd() < a) {
            ++oldIndex;
        }
        while (newIndex < fresh.size() && fresh[newIndex]->AddressEnd() < a) {
            ++newIndex;
        }
        // Addresses that had no old block, or none in the new list, carry nothing over.
        if (oldIndex == blocks_.size() || newIndex == fresh.size() ||
            blocks_[oldIndex]->AddressStart() > a || fresh[newIndex]->AddressStart() > a) {
            continue;
        }
        const TRegisterRange& before = *blocks_[oldIndex];
        TRegisterRange& after = *fresh[newIndex];
        after.SetValueAt(a - after.AddressStart(), before.ValueAt(a - before.AddressStart()));
        // The earlier of the two update times is kept.
        after.SetLastUpdate(std::min(after.LastUpdate(), before.LastUpdate()));
    }
    // The old blocks are freed here, so references into them are no longer valid.
    blocks_ = std::move(fresh);
}

} // namespace korvinta
