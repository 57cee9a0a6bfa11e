// Internal to the lock-free containers: the {pointer, tag} pair that is only
// ever changed as one 16-byte unit. The swap uses the legacy __sync builtin on
// unsigned __int128 because with -mcx16 it compiles to an inline
// lock cmpxchg16b; the __atomic form would route through libatomic, which may
// fall back to a lock.
#pragma once

#include <cstdint>

struct AtomicNode;

namespace AtomicTagged
{
    // Reads the pair as two acquire loads, tag first. The result may be torn,
    // but a later CompareExchange succeeds only when the pair still holds
    // exactly this tag, and a tag names one state of the pair, so every
    // decision built on a torn read is discarded.
    inline void Load(AtomicNode* const* pointerWord, const uint64_t* tagWord, AtomicNode*& outPointer, uint64_t& outTag)
    {
        outTag = __atomic_load_n(tagWord, __ATOMIC_ACQUIRE);
        outPointer = __atomic_load_n(pointerWord, __ATOMIC_ACQUIRE);
    }

    // pair points at the 16-byte aligned {pointer, tag}. Full barrier.
    inline bool CompareExchange(void* pair, AtomicNode* expectedPointer, uint64_t expectedTag, AtomicNode* newPointer, uint64_t newTag)
    {
        typedef unsigned __int128 Word128;
        const Word128 expected = (static_cast<Word128>(expectedTag) << 64) | reinterpret_cast<uintptr_t>(expectedPointer);
        const Word128 desired = (static_cast<Word128>(newTag) << 64) | reinterpret_cast<uintptr_t>(newPointer);
        return __sync_bool_compare_and_swap(static_cast<Word128*>(pair), expected, desired);
    }
}
