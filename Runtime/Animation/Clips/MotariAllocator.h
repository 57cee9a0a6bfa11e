// motari::memory::Allocator: the allocation interface of the animation
// runtime's read-only data (clip and controller blobs, evaluation records).
// Records come from an allocator the caller passes and go back to the same
// one. Implementations say whether they are thread-safe.
#pragma once

#include <cstddef>

#include "Runtime/Core/Memory/MemoryLabels.h"

namespace motari
{
namespace memory
{
class Allocator
{
public:
    explicit Allocator(MemoryLabel label) : m_Label(label) {}
    virtual ~Allocator() = default;

    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    // size bytes at a multiple of alignment (a power of two); the memory is
    // not initialised.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* p) = 0;

    // The label an allocator that allocates request by request works under;
    // 0 for allocators that do not use one.
    MemoryLabel GetMemoryLabel() const { return m_Label; }

protected:
    MemoryLabel m_Label;
};
}  // namespace memory
}  // namespace motari
