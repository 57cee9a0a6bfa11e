// A table of 32-bit versioned handles: bits 0-23 hold a slot index, bits
// 24-31 the slot's generation. Each allocation of a slot raises its
// generation, so a handle kept past its Free no longer matches its slot and
// IsValid says so (until the slot has been reused 256 times and the
// generation comes round again).
//
// A live slot holds exactly its handle. A free slot holds the index of the
// next free slot (bits 0-23) and keeps its last generation (bits 24-31), so
// the free list costs no memory beside the table. Slot 0 is reserved with the
// value 0xFFFFFF, which makes 0 an invalid handle that callers can use as
// "none".
//
// Not locked: one owner thread at a time.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdint>

class HandleAllocator
{
public:
    enum : uint32_t
    {
        kIndexBits = 24,
        kIndexMask = 0x00FFFFFF,
        kGenerationMask = 0xFF000000,
        // Slot 0's value; also the largest index bits can describe, which is
        // why the table stops one slot short of it.
        kReservedSlotValue = 0x00FFFFFF,
        kMaxSlotCount = 0x00FFFFFF,
        kDestroyedFreeHead = 0xFFFFFFFF,
    };

    explicit HandleAllocator(MemoryLabel label);

    HandleAllocator(const HandleAllocator&) = delete;
    HandleAllocator& operator=(const HandleAllocator&) = delete;

    // A new handle, never 0. Returns 0 (after an error) when the table is
    // full, destroyed, or out of memory.
    uint32_t Allocate();
    // Only the index bits of a new handle; 0 on failure as for Allocate.
    uint32_t AllocateIndex();

    // Gives a live handle back. A handle that is not live (already freed,
    // stale, never handed out, 0) is refused with an error and the table is
    // left unchanged; freeing it twice would otherwise loop the free list.
    bool Free(uint32_t handle);
    // Same from a bare index: the slot must be live.
    bool FreeIndex(uint32_t index);

    bool IsValid(uint32_t handle) const;

    // Frees every live handle, in ascending index order.
    void FreeAll();
    // Releases the table (borrowed memory is left with its owner). Later
    // allocations are refused; no handle is valid any more.
    void Destroy();

    // Slot count including the reserved slot 0 (0 after Destroy).
    uint32_t GetSlotCount() const { return static_cast<uint32_t>(m_Slots.size()); }

    static uint32_t GetIndex(uint32_t handle) { return handle & kIndexMask; }
    static uint32_t GetGeneration(uint32_t handle) { return handle >> kIndexBits; }

private:
    bool IsLiveIndex(uint32_t index) const;
    void FreeLiveIndex(uint32_t index);

    dynamic_array<uint32_t> m_Slots;
    uint32_t m_NextFree;
};
