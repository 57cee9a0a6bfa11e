#pragma once

// Slots of one size carved from blocks of the host's memory, for the kit's
// most often made and released objects (actors and shapes). A released
// object's slot goes on the pool's free list and the next object of its
// kind takes it back, so the objects of a kind stay together in a few
// blocks in the order they were carved, whatever the host allocates
// between them. The blocks stay until the pool is trimmed with no slot in
// use (the physics object's release does it).

#include <atomic>
#include <cstddef>
#include <new>
#include <utility>

namespace physx
{
namespace kit
{
class SlotPool
{
public:
    // Slots of at least slotSize bytes, 16-byte aligned; what names the
    // objects in an allocation failure's report.
    SlotPool(size_t slotSize, const char* what);
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    // A slot, or null when the host gives no block (reported as Allocate
    // reports it). The slot's bytes are not cleared: the object's
    // constructor gives every field its value.
    void* Take();
    // Gives back a slot taken from this pool (null does nothing).
    void Give(void* slot);
    // Frees every block when no slot is in use and answers whether it did;
    // with slots in use it keeps them all.
    bool Trim();

    size_t SlotsInUse() const;
    // Slots held on the free list, taken before the pool asks for a block.
    size_t FreeSlots() const;
    size_t BlockCount() const;
    size_t SlotSize() const { return m_SlotSize; }
    size_t SlotsPerBlock() const { return m_SlotsPerBlock; }

private:
    struct FreeSlot
    {
        FreeSlot* next;
    };
    struct Block
    {
        Block* next;
    };
    class Lock;

    bool Grow();

    const size_t m_SlotSize;
    const size_t m_SlotsPerBlock;
    const char* const m_What;
    mutable std::atomic<bool> m_Locked{false};
    FreeSlot* m_Free = nullptr;
    Block* m_Blocks = nullptr;
    size_t m_InUse = 0;
    size_t m_BlockCount = 0;
};

// The pools of the kit's actors and shapes.
SlotPool& RigidStaticSlots();
SlotPool& RigidDynamicSlots();
SlotPool& ShapeSlots();
// Trims the three pools (each only when none of its slots is in use).
void TrimObjectPools();

template<class T, class... Args>
T* PoolNew(SlotPool& pool, Args&&... args)
{
    static_assert(alignof(T) <= 16, "the pool's slots are 16-byte aligned");
    void* slot = pool.Take();
    return slot != nullptr ? new (slot) T(std::forward<Args>(args)...) : nullptr;
}

template<class T>
void PoolDelete(SlotPool& pool, T* object)
{
    if (object != nullptr)
    {
        object->~T();
        pool.Give(object);
    }
}
}  // namespace kit
}  // namespace physx
