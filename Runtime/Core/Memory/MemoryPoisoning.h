// Marks memory that an allocator holds but has not handed out (alignment
// padding, the free part of a temporary allocator's block, freed blocks) as
// unaddressable for AddressSanitizer, so that small overruns and uses after
// free inside the engine's own allocators are reported like those of malloc.
// Outside AddressSanitizer builds every function does nothing.
//
// Poisoning works in 8-byte granules: a range that ends inside a granule
// poisons only the granule's tail, and one that starts inside a granule
// leaves that granule's bytes as they were.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QUARN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARN_ADDRESS_SANITIZER 1
#endif
#endif

#if QUARN_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

inline constexpr bool kMemoryPoisoningEnabled =
#if QUARN_ADDRESS_SANITIZER
    true;
#else
    false;
#endif

inline void PoisonMemory(const void* address, size_t size)
{
#if QUARN_ADDRESS_SANITIZER
    if (address != nullptr && size != 0)
        __asan_poison_memory_region(address, size);
#else
    (void)address;
    (void)size;
#endif
}

inline void UnpoisonMemory(const void* address, size_t size)
{
#if QUARN_ADDRESS_SANITIZER
    if (address != nullptr && size != 0)
        __asan_unpoison_memory_region(address, size);
#else
    (void)address;
    (void)size;
#endif
}

// Whether any byte of the range is poisoned; an allocator asks before it
// reads the bookkeeping of a pointer it was handed, which may point anywhere.
inline bool IsMemoryPoisoned(const void* address, size_t size)
{
#if QUARN_ADDRESS_SANITIZER
    return address != nullptr && size != 0 && __asan_region_is_poisoned(const_cast<void*>(address), size) != nullptr;
#else
    (void)address;
    (void)size;
    return false;
#endif
}
