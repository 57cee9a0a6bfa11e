// The header word that the general-purpose heaps put directly below every
// block they return: the requested size shifted left by one, bit 0 set when an
// alignment gap precedes the header. The gap is filled with 0xAA and its
// length sits as an int32 directly below the header word, so the system block
// can be found again from the user pointer alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace AllocationHeader
{
    constexpr size_t kHeaderSize = 8;
    constexpr unsigned char kGapFill = 0xAA;

    // Bytes to request from the system for a block of size bytes; 0 when the sum overflows.
    inline size_t SystemSize(size_t size, size_t alignment)
    {
        size_t extra = alignment - 1 + kHeaderSize;
        if (size > std::numeric_limits<size_t>::max() - extra)
            return 0;
        return size + extra;
    }

    inline size_t GapFor(const void* system, size_t alignment)
    {
        uintptr_t s = reinterpret_cast<uintptr_t>(system);
        uintptr_t block = (s + kHeaderSize + alignment - 1) & ~(uintptr_t)(alignment - 1);
        return block - kHeaderSize - s;
    }

    // Writes header and gap for a block placed at the first aligned position in system.
    inline void* Write(void* system, size_t size, size_t alignment)
    {
        size_t gap = GapFor(system, alignment);
        unsigned char* block = static_cast<unsigned char*>(system) + gap + kHeaderSize;
        if (gap)
        {
            // Gaps are multiples of 8 because system blocks are at least 8-aligned.
            std::memset(system, kGapFill, gap - sizeof(int32_t));
            int32_t gap32 = static_cast<int32_t>(gap);
            std::memcpy(block - kHeaderSize - sizeof(int32_t), &gap32, sizeof(gap32));
        }
        uint64_t word = (static_cast<uint64_t>(size) << 1) | (gap ? 1u : 0u);
        std::memcpy(block - kHeaderSize, &word, sizeof(word));
        return block;
    }

    inline uint64_t Word(const void* block)
    {
        uint64_t word;
        std::memcpy(&word, static_cast<const unsigned char*>(block) - kHeaderSize, sizeof(word));
        return word;
    }

    inline size_t Size(const void* block) { return static_cast<size_t>(Word(block) >> 1); }

    inline size_t Gap(const void* block)
    {
        if (!(Word(block) & 1))
            return 0;
        int32_t gap;
        std::memcpy(&gap, static_cast<const unsigned char*>(block) - kHeaderSize - sizeof(int32_t), sizeof(gap));
        return static_cast<size_t>(gap);
    }

    inline void* SystemBlock(void* block)
    {
        return static_cast<unsigned char*>(block) - Gap(block) - kHeaderSize;
    }
}
