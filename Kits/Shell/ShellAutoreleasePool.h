#pragma once

// Autorelease pools: scopes of temporary objects. An object handed to
// ShellAutorelease while a pool is open on the thread is released when the
// innermost open pool closes, objects of one pool in the reverse order they
// were handed over; pools nest, each thread has its own. The shell opens one
// pool for the program and one around every frame, so what a frame makes
// for the frame's own use is gone when the frame ends.
//
// Handed over with no pool open, an object is not released (it leaks) and
// an error is logged, as on the platform.

#include <cstddef>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class ShellAutoreleasePool
{
public:
    ShellAutoreleasePool();
    // Releases the pool's objects, then the enclosing pool is the innermost
    // again.
    ~ShellAutoreleasePool();
    ShellAutoreleasePool(const ShellAutoreleasePool&) = delete;
    ShellAutoreleasePool& operator=(const ShellAutoreleasePool&) = delete;

    size_t GetObjectCount() const { return m_Entries.size(); }
    // The innermost open pool of the calling thread, or null.
    static ShellAutoreleasePool* Current();

private:
    friend bool ShellAutorelease(void (*release)(void* object), void* object);
    friend void* ShellAutoreleaseAllocate(size_t size, MemoryLabel label);

    struct Entry
    {
        void (*release)(void* object);
        void* object;
        MemoryLabel label;
    };
    dynamic_array<Entry> m_Entries;
    ShellAutoreleasePool* m_Enclosing;
};

// Puts the object in the innermost pool; `release` runs on it when the pool
// closes. False (logged) without an open pool.
bool ShellAutorelease(void (*release)(void* object), void* object);
// A block under the label, freed when the innermost pool closes; null without
// an open pool (logged) or when the allocation fails.
void* ShellAutoreleaseAllocate(size_t size, MemoryLabel label);
