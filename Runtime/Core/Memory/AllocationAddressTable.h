// A page table that records the start addresses of live blocks, one bit per
// 16-byte granule, so that an allocator can answer "is this mine?" for any
// pointer without touching the memory it points at.
//
// Addresses are split into regions by their upper 32 bits; within a region a
// four-level table is indexed by the low 32 bits (bits 25-31, 18-24, 13-17,
// then a 512-bit leaf for bits 4-12). Tables are created on first use and
// released when their last block goes (one spare per level is kept). The region list grows as needed:
// address-space layout randomisation can scatter heaps over many 4 GB windows.
//
// Not thread-safe: the owning allocator serialises access.
#pragma once

#include <cstddef>
#include <cstdint>

class AllocationAddressTable
{
public:
    AllocationAddressTable() = default;
    ~AllocationAddressTable();

    AllocationAddressTable(const AllocationAddressTable&) = delete;
    AllocationAddressTable& operator=(const AllocationAddressTable&) = delete;

    // False when a table could not be allocated; nothing is recorded then.
    bool Insert(const void* p);
    // Returns whether the address was recorded.
    bool Remove(const void* p);
    bool Contains(const void* p) const;

    // Bytes held by the tables themselves.
    size_t TableBytes() const { return m_TableBytes; }
    size_t RegionCount() const { return m_RegionCount; }
    // Releases every table.
    void Clear();

    struct RootTable;

private:

    struct Region
    {
        uint32_t upperBits;
        RootTable* root;
    };

    Region* FindRegion(uint32_t upperBits) const;
    Region* AddRegion(uint32_t upperBits);

    Region* m_Regions = nullptr;
    size_t m_RegionCount = 0;
    size_t m_RegionCapacity = 0;
    size_t m_TableBytes = 0;
    void* m_Spares[3] = {}; // one emptied table per level (second, third, leaf) kept for reuse
};
