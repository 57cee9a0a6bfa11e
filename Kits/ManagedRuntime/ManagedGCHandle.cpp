/*
 * Hands out 32-bit handles that name slots in three tables, one per kind, and resolves them back
 * to objects. A handle's low bits choose the table and its high bits the slot, and the generation
 * between them must match the slot's before the handle is honoured. Freeing bumps that generation
 * and queues the slot for reuse, so the slot's next owner gets a different number. Creating,
 * freeing and the walks hold the table's mutex; looking up a target does not, so it relies on
 * chunks being published atomically and staying in place.
 */
#include "Kits/ManagedRuntime/ManagedGCHandle.h"

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntimePrivate.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace mr
{
namespace
{
// handle = slot << 11 | generation << 3 | kind
const uint32_t kKindBits = 3;
const uint32_t kGenerationBits = 8;
const uint32_t kSlotShift = kKindBits + kGenerationBits;
// With 11 low bits taken, 21 are left for the slot: 2,097,152 slots per table, in 2048 chunks of
// 1024.
const uint32_t kMaxSlots = 1u << (32 - kSlotShift);
const uint32_t kChunkSlots = 1024;
const uint32_t kMaxChunks = kMaxSlots / kChunkSlots;

struct Slot
{
    // In a weak slot the collector itself writes null here when the object goes.
    ManagedObject* target;
    // Survives a free, so the slot remembers its past owners. A new chunk's zero fill starts it at
    // 0.
    uint8_t generation;
    bool inUse;
};

// Slots never move (chunks are never reallocated), so a weak slot's address
// can be handed to the collector as a link it clears.
struct HandleTable
{
    Mutex mutex;
    std::atomic<Slot*> chunks[kMaxChunks];
    // Slots handed out at least once, not slots in use: it never shrinks, and the free ones below
    // it are listed in freeSlots.
    uint32_t used = 0;
    std::vector<uint32_t> freeSlots;
    std::atomic<uint32_t> live{0};
};

HandleTable s_Weak;
HandleTable s_Strong;
HandleTable s_Pinned;

HandleTable* TableFor(uint32_t kind)
{
    switch (kind)
    {
        case kGCHandleWeak: return &s_Weak;
        case kGCHandleStrong: return &s_Strong;
        case kGCHandlePinned: return &s_Pinned;
        default: return nullptr;
    }
}

Slot* SlotAt(HandleTable& table, uint32_t index)
{
    // Pairs with the release store in NewHandle: whoever sees the chunk pointer also sees its
    // zeroed slots. Any 32-bit handle gives an index below kMaxSlots, so the chunk number stays
    // within the array.
    Slot* chunk = table.chunks[index / kChunkSlots].load(std::memory_order_acquire);
    return chunk != nullptr ? &chunk[index % kChunkSlots] : nullptr;
}

uint32_t NewHandle(uint32_t kind, ManagedObject* object)
{
    HandleTable& table = *TableFor(kind);
    // Before the table's lock, so that no thread waits for that lock while
    // another collects (see CollectorCall).
    CollectorCall call;
    MutexLock lock(table.mutex);
    uint32_t index;
    if (!table.freeSlots.empty())
    {
        index = table.freeSlots.back();
        table.freeSlots.pop_back();
    }
    else
    {
        // 0 can stand for failure because the kinds in use are nonzero, so a real handle has at
        // least one low bit set.
        if (table.used == kMaxSlots)
            return 0;
        index = table.used;
        if (index % kChunkSlots == 0 && table.chunks[index / kChunkSlots].load(std::memory_order_relaxed) == nullptr)
        {
            // Weak targets must not keep their objects: their chunks sit
            // where the collector does not look.
            const size_t bytes = sizeof(Slot) * kChunkSlots;
            // Uncollectable, because the chunk must outlive any lack of references to it. The
            // second form is also scanned for pointers, which is what keeps strong and pinned
            // targets alive.
            void* chunk = kind == kGCHandleWeak ? GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes) : GC_MALLOC_UNCOLLECTABLE(bytes);
            if (chunk == nullptr)
                return 0;
            memset(chunk, 0, bytes);
            table.chunks[index / kChunkSlots].store(static_cast<Slot*>(chunk), std::memory_order_release);
        }
        ++table.used;
    }
    Slot* slot = SlotAt(table, index);
    slot->target = object;
    slot->inUse = true;
    // Asks the collector to null the target once the object is unreachable. A null target has
    // nothing to watch.
    if (kind == kGCHandleWeak && object != nullptr)
        GC_GENERAL_REGISTER_DISAPPEARING_LINK(reinterpret_cast<void**>(&slot->target), object);
    table.live.fetch_add(1, std::memory_order_relaxed);
    // Slot 5 at generation 2, pinned (4), gives 5 << 11 | 2 << 3 | 4 = 10260.
    return (index << kSlotShift) | (static_cast<uint32_t>(slot->generation) << kKindBits) | kind;
}

// The slot a handle names while it is live; null otherwise.
Slot* LiveSlot(HandleTable& table, uint32_t handle)
{
    const uint32_t index = handle >> kSlotShift;
    const uint8_t generation = static_cast<uint8_t>((handle >> kKindBits) & ((1u << kGenerationBits) - 1));
    Slot* slot = SlotAt(table, index);
    // A null slot means the index falls in a chunk not made yet. inUse is needed besides the
    // generation: a slot never handed out has generation 0 and would match a made-up handle.
    if (slot == nullptr || !slot->inUse || slot->generation != generation)
        return nullptr;
    return slot;
}

// Runs under the collector's lock, so the read cannot overlap with the collector clearing the
// link.
void* GC_CALLBACK ReadWeakTarget(void* slot)
{
    return static_cast<Slot*>(slot)->target;
}
}

uint32_t GCHandleNewPinned(ManagedObject* object)
{
    return NewHandle(kGCHandlePinned, object);
}

uint32_t GCHandleNewStrong(ManagedObject* object)
{
    return NewHandle(kGCHandleStrong, object);
}

uint32_t GCHandleNewWeak(ManagedObject* object)
{
    return NewHandle(kGCHandleWeak, object);
}

void GCHandleFree(uint32_t handle)
{
    HandleTable* table = TableFor(GCHandleKindOf(handle));
    if (table == nullptr)
        return;
    CollectorCall call;
    MutexLock lock(table->mutex);
    Slot* slot = LiveSlot(*table, handle);
    if (slot == nullptr)
        return;
    // The link must go before the slot is reused, or the death of the old object could null the
    // next owner's target. A target that is already null has no link left to remove.
    if (table == &s_Weak && slot->target != nullptr)
        GC_unregister_disappearing_link(reinterpret_cast<void**>(&slot->target));
    slot->target = nullptr;
    slot->inUse = false;
    ++slot->generation;
    table->freeSlots.push_back(handle >> kSlotShift);
    table->live.fetch_sub(1, std::memory_order_relaxed);
}

ManagedObject* GCHandleGetTarget(uint32_t handle)
{
    HandleTable* table = TableFor(GCHandleKindOf(handle));
    if (table == nullptr)
        return nullptr;
    Slot* slot = LiveSlot(*table, handle);
    if (slot == nullptr)
        return nullptr;
    if (table == &s_Weak)
    {
        CollectorCall call;
        return static_cast<ManagedObject*>(GC_call_with_alloc_lock(&ReadWeakTarget, slot));
    }
    // The collector does not clear strong or pinned slots, so these need no collector lock.
    return slot->target;
}

uint32_t GCHandleKindOf(uint32_t handle)
{
    return handle & ((1u << kKindBits) - 1);
}

void GCHandleForEachTableBlock(void (*visit)(const void* block, void* userData), void* userData)
{
    CollectorCall call;
    for (HandleTable* table : {&s_Weak, &s_Strong, &s_Pinned})
    {
        MutexLock lock(table->mutex);
        // Rounds up to whole chunks: with 1025 slots used, chunks 0 and 1 are visited.
        for (uint32_t chunk = 0; chunk * kChunkSlots < table->used; ++chunk)
        {
            if (const Slot* slots = table->chunks[chunk].load(std::memory_order_acquire))
                visit(slots, userData);
        }
    }
}

void GCHandleForEachStrongTarget(void (*visit)(ManagedObject* target, void* userData), void* userData)
{
    for (HandleTable* table : {&s_Strong, &s_Pinned})
    {
        MutexLock lock(table->mutex);
        for (uint32_t index = 0; index < table->used; ++index)
        {
            const Slot* slot = SlotAt(*table, index);
            // Freed slots stay within the range, and a live handle may have been made for null, so
            // both are passed over.
            if (slot != nullptr && slot->inUse && slot->target != nullptr)
                visit(slot->target, userData);
        }
    }
}

uint32_t GCHandleCount(uint32_t kind)
{
    HandleTable* table = TableFor(kind);
    return table != nullptr ? table->live.load(std::memory_order_relaxed) : 0;
}
}
