// Routes the global operators new and delete through the memory manager under
// label NewDelete. Sanitizer builds switch this off (QUARN_REPLACE_GLOBAL_NEW)
// because the sanitizers replace the same operators.
//
// A failed allocation prints and logs the out-of-memory report and returns
// null: the engine does not throw, and a report with the call site is worth
// more than an unhandled std::bad_alloc.
#if QUARN_REPLACE_GLOBAL_NEW

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace
{
    constexpr size_t kNewAlignment = 16;
    // Zero-byte objects still need distinct addresses.
    constexpr size_t kZeroSizeNew = 4;

    inline void* NewBlock(size_t size, size_t alignment, const char* file)
    {
        if (size == 0)
            size = kZeroSizeNew;
        return MallocLabeled(size, alignment, kMemNewDelete, kAllocateOptionNone, file, 0);
    }

    // The plain forms: the default alignment.
    inline void* NewBlock(size_t size, const char* file)
    {
        if (size == 0)
            size = kZeroSizeNew;
        return MallocNewDelete(size, file);
    }

    inline size_t NewAlignment(std::align_val_t alignment)
    {
        return std::max(kNewAlignment, static_cast<size_t>(alignment));
    }
}

void* operator new(std::size_t size)
{
    return NewBlock(size, "Overloaded New");
}

void* operator new[](std::size_t size)
{
    return NewBlock(size, "Overloaded New[]");
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return MallocNewDelete(size, "Overloaded New");
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return MallocNewDelete(size, "Overloaded New[]");
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return NewBlock(size, NewAlignment(alignment), "Overloaded New");
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return NewBlock(size, NewAlignment(alignment), "Overloaded New[]");
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return MallocLabeled(size, NewAlignment(alignment), kMemNewDelete, kAllocateOptionNone, "Overloaded New", 0);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return MallocLabeled(size, NewAlignment(alignment), kMemNewDelete, kAllocateOptionNone, "Overloaded New[]", 0);
}

// Every delete form frees by label; the size and alignment arguments are not
// needed because the owning allocator knows its blocks.
void operator delete(void* p) noexcept { FreeNewDelete(p); }
void operator delete[](void* p) noexcept { FreeNewDelete(p); }
void operator delete(void* p, std::size_t) noexcept { FreeNewDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { FreeNewDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { FreeLabeledNoThrow(p, kMemNewDelete); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { FreeLabeledNoThrow(p, kMemNewDelete); }
void operator delete(void* p, std::align_val_t) noexcept { FreeLabeledNoThrow(p, kMemNewDelete); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeLabeledNoThrow(p, kMemNewDelete); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeLabeledNoThrow(p, kMemNewDelete); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeLabeledNoThrow(p, kMemNewDelete); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeLabeledNoThrow(p, kMemNewDelete); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeLabeledNoThrow(p, kMemNewDelete); }

#endif // QUARN_REPLACE_GLOBAL_NEW
