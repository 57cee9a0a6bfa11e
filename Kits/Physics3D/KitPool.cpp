// The slot pools of the kit's actors and shapes.
#include "Kits/Physics3D/KitPool.h"

#include <thread>

#include "Kits/Physics3D/KitPrivate.h"

#if defined(__SANITIZE_ADDRESS__)
#define KIT_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_POOL_POISONS 1
#endif
#endif

#if defined(KIT_POOL_POISONS)
#include <sanitizer/asan_interface.h>
// A slot on the free list is poisoned but for its link, so that a use of a
// released object is caught as a use after free would be.
#define KIT_POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define KIT_POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define KIT_POOL_POISON(address, size) ((void)(address), (void)(size))
#define KIT_POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace physx
{
namespace kit
{
namespace
{
constexpr size_t kSlotAlignment = 16;
constexpr size_t kBlockHeader = 16;  // the block list's link, keeping the slots aligned
constexpr size_t kBlockBytes = 16 * 1024;
constexpr size_t kMinSlotsPerBlock = 8;

size_t RoundedSlotSize(size_t size)
{
    if (size < sizeof(void*))
        size = sizeof(void*);
    return (size + kSlotAlignment - 1) & ~(kSlotAlignment - 1);
}

size_t SlotsPerBlockOf(size_t slotSize)
{
    const size_t fit = (kBlockBytes - kBlockHeader) / slotSize;
    return fit > kMinSlotsPerBlock ? fit : kMinSlotsPerBlock;
}

inline void RelaxWhileSpinning()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}
}  // namespace

// The pool's lists are short critical sections: a spin lock, which the
// uncontended take and give (the host's main thread) pass with one atomic
// exchange each.
class SlotPool::Lock
{
public:
    explicit Lock(std::atomic<bool>& locked) : m_Locked(locked)
    {
        for (unsigned spins = 0; m_Locked.exchange(true, std::memory_order_acquire); ++spins)
        {
            while (m_Locked.load(std::memory_order_relaxed))
            {
                if (++spins < 64)
                    RelaxWhileSpinning();
                else
                    std::this_thread::yield();
            }
        }
    }
    ~Lock() { m_Locked.store(false, std::memory_order_release); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    std::atomic<bool>& m_Locked;
};

SlotPool::SlotPool(size_t slotSize, const char* what)
    : m_SlotSize(RoundedSlotSize(slotSize)), m_SlotsPerBlock(SlotsPerBlockOf(m_SlotSize)), m_What(what)
{
}

bool SlotPool::Grow()
{
    void* memory = Allocate(kBlockHeader + m_SlotSize * m_SlotsPerBlock, m_What);
    if (memory == nullptr)
        return false;
    Block* block = static_cast<Block*>(memory);
    block->next = m_Blocks;
    m_Blocks = block;
    ++m_BlockCount;
    // Linked from the last slot back, so that the block's slots are taken
    // in address order.
    char* first = static_cast<char*>(memory) + kBlockHeader;
    for (size_t i = m_SlotsPerBlock; i-- > 0;)
    {
        FreeSlot* slot = reinterpret_cast<FreeSlot*>(first + i * m_SlotSize);
        slot->next = m_Free;
        m_Free = slot;
        KIT_POOL_POISON(reinterpret_cast<char*>(slot) + sizeof(FreeSlot), m_SlotSize - sizeof(FreeSlot));
    }
    return true;
}

void* SlotPool::Take()
{
    Lock lock(m_Locked);
    if (m_Free == nullptr && !Grow())
        return nullptr;
    FreeSlot* slot = m_Free;
    m_Free = slot->next;
    ++m_InUse;
    KIT_POOL_UNPOISON(slot, m_SlotSize);
    return slot;
}

void SlotPool::Give(void* slot)
{
    if (slot == nullptr)
        return;
    Lock lock(m_Locked);
    FreeSlot* freed = static_cast<FreeSlot*>(slot);
    freed->next = m_Free;
    m_Free = freed;
    --m_InUse;
    KIT_POOL_POISON(reinterpret_cast<char*>(freed) + sizeof(FreeSlot), m_SlotSize - sizeof(FreeSlot));
}

bool SlotPool::Trim()
{
    Block* blocks = nullptr;
    {
        Lock lock(m_Locked);
        if (m_InUse != 0)
            return false;
        blocks = m_Blocks;
        m_Blocks = nullptr;
        m_Free = nullptr;
        m_BlockCount = 0;
    }
    while (blocks != nullptr)
    {
        Block* next = blocks->next;
        KIT_POOL_UNPOISON(blocks, kBlockHeader + m_SlotSize * m_SlotsPerBlock);
        Deallocate(blocks);
        blocks = next;
    }
    return true;
}

size_t SlotPool::SlotsInUse() const
{
    Lock lock(m_Locked);
    return m_InUse;
}

size_t SlotPool::FreeSlots() const
{
    Lock lock(m_Locked);
    return m_BlockCount * m_SlotsPerBlock - m_InUse;
}

size_t SlotPool::BlockCount() const
{
    Lock lock(m_Locked);
    return m_BlockCount;
}
}  // namespace kit
}  // namespace physx
