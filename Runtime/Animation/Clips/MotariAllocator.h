// motari::memory::Allocator: the allocation interface of the animation
// runtime's data (clip and controller blobs, evaluation records). Records
// come from an allocator the caller passes and go back to the same one.
// Implementations say whether they are thread-safe; the chained allocator of
// blobs is in ChainedAllocator.h.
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

// Allocates and frees each request through the labelled allocator under its
// own label. Thread-safe as the memory manager is.
class MotariAllocator : public Allocator
{
public:
    explicit MotariAllocator(MemoryLabel label) : Allocator(label) {}

    // Null when the memory manager refused the request (it has reported it).
    void* Allocate(size_t size, size_t alignment) override;
    // Null is ignored.
    void Deallocate(void* p) override;
};
}  // namespace memory
}  // namespace motari
