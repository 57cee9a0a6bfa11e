/*
 * Hashes sorted keys into one value and keeps a process-wide atomic count of set walks.
 */
#include "Runtime/GI/Enlighten/SortedHashSet.h"

#include <atomic>

namespace
{
std::atomic<size_t> s_Walks{0};
}

Hash128 HashSortedKeys(const Hash128* keys, size_t count, size_t stride)
{
    Hash128 result;
    if (count == 0)
        return result;
    uint64_t seed1 = 0;
    uint64_t seed2 = 0;
    const uint8_t* at = reinterpret_cast<const uint8_t*>(keys);
    // Both seeds carry over, so key order matters; stride skips the rest of each record, reading
    // offsets 0, 24, 48 for 24-byte records.
    for (size_t i = 0; i < count; ++i, at += stride)
        SpookyHash::Hash128(at, 16, &seed1, &seed2);
    std::memcpy(result.bytes, &seed1, 8);
    std::memcpy(result.bytes + 8, &seed2, 8);
    return result;
}

size_t GetSetDifferenceWalkCount()
{
    return s_Walks.load();
}

void NoteSetDifferenceWalk()
{
    s_Walks.fetch_add(1);
}
