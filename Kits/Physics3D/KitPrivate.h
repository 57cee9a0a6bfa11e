#pragma once

// The kit's own plumbing, shared by its files and never seen by the host:
// allocation through the foundation's allocator callback, reports through
// its error callback, and the arrays every kit object keeps its lists in.

#include <cstdarg>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "Kits/Physics3D/PxFoundation.h"

namespace physx
{
namespace kit
{
// A 16-byte aligned block from the host, or null (reported as
// eOUT_OF_MEMORY). Null also before the foundation exists.
void* Allocate(size_t size, const char* what);
void Deallocate(void* block);

// Reports through the foundation's error callback when its level lets the
// code through. The message is formatted printf-style.
void Report(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

#define KIT_REPORT(code, ...) ::physx::kit::Report(::physx::PxErrorCode::code, __FILE__, __LINE__, __VA_ARGS__)

template<class T, class... Args>
T* New(const char* what, Args&&... args)
{
    void* block = Allocate(sizeof(T), what);
    return block != nullptr ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template<class T>
void Delete(T* object)
{
    if (object != nullptr)
    {
        object->~T();
        Deallocate(object);
    }
}

// Containers of kit objects allocate through the host too. A container that
// cannot grow has nowhere to put its element: that is the one failure the
// kit does not survive (reported, then the process ends).
[[noreturn]] void OutOfMemoryInContainer(size_t bytes);

template<class T>
struct Allocator
{
    typedef T value_type;
    Allocator() = default;
    template<class U>
    Allocator(const Allocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        void* block = Allocate(n * sizeof(T), "kit array");
        if (block == nullptr)
            OutOfMemoryInContainer(n * sizeof(T));
        return static_cast<T*>(block);
    }
    void deallocate(T* p, size_t) { Deallocate(p); }
    template<class U>
    bool operator==(const Allocator<U>&) const
    {
        return true;
    }
    template<class U>
    bool operator!=(const Allocator<U>&) const
    {
        return false;
    }
};

template<class T>
using Array = std::vector<T, Allocator<T>>;

// Removes the first element equal to value, keeping the order.
template<class T>
bool EraseValue(Array<T>& array, const T& value)
{
    for (size_t i = 0; i < array.size(); ++i)
    {
        if (array[i] == value)
        {
            array.erase(array.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// The flags with one flag set or cleared.
template<class Flags, class E>
Flags WithFlag(Flags flags, E flag, bool value)
{
    return value ? flags.set(flag) : flags.clear(flag);
}

// True when the version is the kit's; otherwise reported.
bool CheckVersion(PxU32 version, const char* what);
}  // namespace kit
}  // namespace physx
