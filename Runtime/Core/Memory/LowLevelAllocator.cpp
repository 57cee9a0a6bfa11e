#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdint>
#include <cstdlib>

namespace
{
// No process gets more than the 47-bit user address space: a larger request
// fails here without asking the system (which would fail it as well, or, under
// a sanitizer's allocator, abort the process).
constexpr size_t kLargestSystemRequest = size_t(1) << 47;
}

void* LowLevelAllocator::Malloc(size_t size)
{
    if (size > kLargestSystemRequest)
        return nullptr;
    return std::malloc(size);
}

void* LowLevelAllocator::Realloc(void* p, size_t size)
{
    if (size > kLargestSystemRequest)
        return nullptr;
    return std::realloc(p, size);
}

void LowLevelAllocator::Free(void* p)
{
    std::free(p);
}

void* LowLevelAllocator::Calloc(size_t count, size_t size)
{
    size_t total;
    if (__builtin_mul_overflow(count, size, &total))
    {
        DebugLog("Overflow in memory allocator.", 0, "", 0, kLogModeError | kLogModeFatal);
        return nullptr;
    }
    if (total > kLargestSystemRequest)
        return nullptr;
    return std::calloc(1, total);
}
