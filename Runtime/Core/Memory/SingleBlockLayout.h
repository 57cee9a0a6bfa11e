// Places several arrays in one allocation: a structure of parallel arrays
// (or a record whose arrays own further arrays) costs one allocation and one
// free instead of one per array, and its arrays sit next to each other.
//
// Arrays are added in order; each goes at the running total rounded up to its
// own alignment, and the layout's alignment widens to the largest one asked
// for. Allocate then takes one block of the total and writes every array's
// address into its pointer location: either an absolute address (a member of
// the owning object) or, for a nested array, a byte offset inside an earlier
// array of the same block (a pointer field of a record stored there).
//
// A failed Add (bad alignment, a size that overflows, an unknown parent, a
// location outside the parent) logs, records nothing and spoils the layout:
// Allocate then refuses instead of writing pointers the caller did not get.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>

class SingleBlockLayout
{
public:
    enum { kNoParent = -1 };

    struct Entry
    {
        int32_t parent;           // entry whose array holds the pointer, or kNoParent
        uint64_t offset;          // start of this array inside the block
        uint64_t size;            // bytes of this array
        uint64_t pointerLocation; // absolute address, or byte offset inside the parent's array
    };

    // The entry list lives under entriesLabel; layouts are mostly built on
    // the stack just before the allocation.
    explicit SingleBlockLayout(MemoryLabel entriesLabel = kMemTempAlloc);

    // Adds an array of count elements; returns its entry index, or -1 on
    // failure. With parent kNoParent, pointerLocation is the address of a
    // pointer variable; otherwise it is the byte offset, inside the parent
    // entry's array, at which the pointer is stored. The parent must have
    // been added before.
    int Add(uint64_t pointerLocation, int parent, size_t count, size_t elementSize, size_t alignment);

    template<class T>
    int AddArray(T*& location, size_t count)
    {
        return Add(reinterpret_cast<uintptr_t>(&location), kNoParent, count, sizeof(T), alignof(T));
    }

    // An array whose pointer is stored at offsetInParent bytes into the
    // array of entry parent (e.g. offsetof(Record, items) + i * sizeof(Record)).
    template<class T>
    int AddNestedArray(int parent, size_t offsetInParent, size_t count)
    {
        if (parent < 0)
            return RejectMissingParent(parent);
        return Add(offsetInParent, parent, count, sizeof(T), alignof(T));
    }

    // One block of GetTotalSize() bytes (GetAlignment(), label) with every
    // pointer location filled in; free it with FreeLabeled under the same
    // label. Null when the layout was spoiled or the memory manager refused.
    void* Allocate(MemoryLabel label);

    uint64_t GetTotalSize() const { return m_TotalSize; }
    uint64_t GetEntryCount() const { return m_Entries.size(); }
    uint64_t GetAlignment() const { return m_Alignment; }
    const Entry& GetEntry(size_t index) const { return m_Entries[index]; }
    bool IsValid() const { return !m_Failed; }

private:
    int RejectMissingParent(int parent);

    uint64_t m_TotalSize;
    uint64_t m_Alignment;
    dynamic_array<Entry> m_Entries;
    bool m_Failed;
};
