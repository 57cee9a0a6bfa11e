// The standard-library allocator of the scripting manager's node containers
// (its set of script assets and its maps): every node is allocated under the
// memory label ScriptManager.
#pragma once

#include <cstddef>

#include "Runtime/Core/Memory/MemoryManager.h"

template<class T>
class ScriptManagerAllocator
{
public:
    typedef T value_type;

    ScriptManagerAllocator() noexcept = default;
    template<class U>
    ScriptManagerAllocator(const ScriptManagerAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        return static_cast<T*>(MallocLabeled(count * sizeof(T), alignof(T) < 16 ? 16 : alignof(T), kMemScriptManager,
                                             kAllocateOptionNone, __FILE__, __LINE__));
    }
    void deallocate(T* block, size_t) noexcept { FreeLabeledNoThrow(block, kMemScriptManager); }

    template<class U>
    bool operator==(const ScriptManagerAllocator<U>&) const noexcept
    {
        return true;
    }
};
