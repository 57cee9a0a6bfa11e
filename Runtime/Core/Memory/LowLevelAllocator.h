// The thin layer over the C library that the engine's allocators build on.
// Nothing above this layer calls malloc directly.
#pragma once

#include <cstddef>

struct LowLevelAllocator
{
    static void* Malloc(size_t size);
    static void* Realloc(void* p, size_t size);
    static void Free(void* p);
    // Zeroed count * size bytes; a product that does not fit logs
    // "Overflow in memory allocator." and gives null.
    static void* Calloc(size_t count, size_t size);
};
