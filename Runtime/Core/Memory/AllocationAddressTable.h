// A page table that records the start addresses of live blocks, one bit per
// 16-byte granule, so that an allocator can answer "is this mine?" for any
// pointer without touching the memory it points at.
//
// Addresses are split into regions by their upper 32 bits; within a region a
// four-level table is indexed by the low 32 bits (bits 25-31, 18-24, 13-17,
// then a 512-bit leaf for bits 4-12). Tables are created on first use. The
// region list grows as needed: address-space layout randomisation can scatter
// heaps over many 4 GB windows.
//
// Two modes:
// - exclusive (default): the owner serialises every call; each table counts
//   its live blocks and is released when its last block goes (one spare per
//   level is kept).
// - concurrent: any thread may insert, remove and look up at once without a
//   lock. Bits are set and cleared atomically and tables, once created, stay
//   in place until the table object is destroyed, so a reader never follows a
//   pointer to memory that has been given back. Nothing is counted per table.
#pragma once

#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class AllocationAddressTable
{
public:
    explicit AllocationAddressTable(bool concurrent = false);
    ~AllocationAddressTable();

    AllocationAddressTable(const AllocationAddressTable&) = delete;
    AllocationAddressTable& operator=(const AllocationAddressTable&) = delete;

    // False when a table could not be allocated; nothing is recorded then.
    bool Insert(const void* p);
    // Returns whether the address was recorded.
    bool Remove(const void* p);
    bool Contains(const void* p) const;

    // Concurrent mode: a caller's memory of the last leaf it looked at (a
    // leaf covers 8 KB of addresses and, in this mode, stays in place), so
    // that repeated look-ups near one address skip the table walk.
    struct LeafHint
    {
        uint64_t key = ~uint64_t(0); // address bits 13 and up
        const void* leaf = nullptr;
    };
    bool Contains(const void* p, LeafHint& hint) const
    {
        uint64_t address = reinterpret_cast<uintptr_t>(p);
        if (hint.key == (address >> 13) && !(address & 15))
            return (static_cast<const std::atomic<uint32_t>*>(hint.leaf)[(address >> 9) & 15].load(std::memory_order_acquire) >> ((address >> 4) & 31)) & 1u;
        return ContainsAndHint(p, hint);
    }
    // Insert with the same memory (concurrent mode; the exclusive mode walks
    // the table and leaves the hint alone): a block start inside the leaf
    // the hint names sets its bit without the table walk, any other insert
    // walks and leaves the hint naming the block's leaf.
    bool Insert(const void* p, LeafHint& hint)
    {
        uint64_t address = reinterpret_cast<uintptr_t>(p);
        if (hint.key == (address >> 13) && !(address & 15))
        {
            // The hint's leaf is a table's bit array; only the lookups see it as const.
            std::atomic<uint32_t>* bits = const_cast<std::atomic<uint32_t>*>(static_cast<const std::atomic<uint32_t>*>(hint.leaf));
            bits[(address >> 9) & 15].fetch_or(1u << ((address >> 4) & 31), std::memory_order_release);
            return true;
        }
        return InsertAndHint(p, hint);
    }
    // The hint's part alone: false, without a walk, also for an address the
    // hint's leaf does not cover (Contains then answers).
    bool ContainsByHint(const void* p, const LeafHint& hint) const
    {
        uint64_t address = reinterpret_cast<uintptr_t>(p);
        if (hint.key != (address >> 13) || (address & 15))
            return false;
        return (static_cast<const std::atomic<uint32_t>*>(hint.leaf)[(address >> 9) & 15].load(std::memory_order_acquire) >> ((address >> 4) & 31)) & 1u;
    }

    // Bytes held by the tables themselves.
    size_t TableBytes() const { return m_TableBytes.load(std::memory_order_relaxed); }
    size_t RegionCount() const { return m_RegionCount.load(std::memory_order_acquire); }
    bool IsConcurrent() const { return m_Concurrent; }
    // Releases every table. Not to be called while other threads use the table.
    void Clear();

    struct RootTable;

private:
    struct Region
    {
        uint32_t upperBits;
        RootTable* root;
    };
    enum { kInlineRegions = 4, kRegionsPerChunk = 16 };
    struct RegionChunk
    {
        Region regions[kRegionsPerChunk];
        RegionChunk* next;
    };

    Region* RegionAt(size_t index) const;
    RootTable* FindRoot(uint32_t upperBits) const;
    RootTable* FindOrAddRoot(uint32_t upperBits);
    bool InsertExclusive(RootTable* root, uint32_t a);
    bool InsertConcurrent(RootTable* root, uint32_t a);
    // The leaf for a, with the levels above it made as needed; null when a
    // table could not be allocated.
    std::atomic<uint32_t>* ConcurrentLeafBits(RootTable* root, uint32_t a);
    bool InsertAndHint(const void* p, LeafHint& hint);
    bool RemoveExclusive(RootTable* root, uint32_t a);
    const std::atomic<uint32_t>* FindLeafBits(uint64_t address) const;
    bool ContainsAndHint(const void* p, LeafHint& hint) const;
    void AddTableBytes(ptrdiff_t bytes) { m_TableBytes.fetch_add(static_cast<size_t>(bytes), std::memory_order_relaxed); }

    const bool m_Concurrent;
    std::atomic<size_t> m_RegionCount{0};
    Region m_InlineRegions[kInlineRegions] = {};
    RegionChunk* m_Chunks = nullptr; // regions from kInlineRegions on, in order
    std::atomic<size_t> m_TableBytes{0};
    void* m_Spares[3] = {}; // exclusive mode: one emptied table per level (second, third, leaf) kept for reuse
    Mutex m_RegionMutex;    // concurrent mode: serialises adding regions
};
