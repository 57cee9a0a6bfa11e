#include "Runtime/Core/Utilities/HandleAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"

HandleAllocator::HandleAllocator(MemoryLabel label)
    : m_Slots(label), m_NextFree(1)
{
    m_Slots.push_back(kReservedSlotValue);
    // Without slot 0 the free-list head would point past the table; treat the
    // table as destroyed so every allocation is refused instead.
    if (m_Slots.empty())
        m_NextFree = kDestroyedFreeHead;
}

uint32_t HandleAllocator::Allocate()
{
    if (m_NextFree == kDestroyedFreeHead)
    {
        LogFormat(kLogModeError, 0, "HandleAllocator: the handle table has no storage (destroyed or never allocated); no handle given");
        return 0;
    }

    uint32_t index = m_NextFree;
    if (index == m_Slots.size())
    {
        // Index bits cannot describe 0xFFFFFF as a slot of its own (it is
        // slot 0's marker), so the table ends one short of it.
        if (index >= kMaxSlotCount)
        {
            LogFormat(kLogModeError, 0, "HandleAllocator: all %u handle slots are in use; no handle given", kMaxSlotCount - 1);
            return 0;
        }
        size_t before = m_Slots.size();
        m_Slots.push_back((index + 1) & kIndexMask);
        if (m_Slots.size() == before)
            return 0; // the memory manager has reported the failure
    }

    uint32_t slot = m_Slots[index];
    m_NextFree = slot & kIndexMask;
    uint32_t generation = ((slot >> kIndexBits) + 1) & 0xFF;
    uint32_t handle = index | (generation << kIndexBits);
    m_Slots[index] = handle;
    return handle;
}

uint32_t HandleAllocator::AllocateIndex()
{
    return Allocate() & kIndexMask;
}

bool HandleAllocator::IsLiveIndex(uint32_t index) const
{
    // A free slot's link never names the slot itself, so index bits equal to
    // the slot's own index mean the slot is handed out.
    return index != 0 && index < m_Slots.size() && (m_Slots[index] & kIndexMask) == index;
}

bool HandleAllocator::IsValid(uint32_t handle) const
{
    uint32_t index = handle & kIndexMask;
    return index < m_Slots.size() && m_Slots[index] == handle;
}

void HandleAllocator::FreeLiveIndex(uint32_t index)
{
    m_Slots[index] = m_NextFree | (m_Slots[index] & kGenerationMask);
    m_NextFree = index;
}

bool HandleAllocator::Free(uint32_t handle)
{
    if (!IsValid(handle))
    {
        LogFormat(kLogModeError, 0, "HandleAllocator: handle 0x%08X is not live (already freed, stale or never given out); not freed", handle);
        return false;
    }
    FreeLiveIndex(handle & kIndexMask);
    return true;
}

bool HandleAllocator::FreeIndex(uint32_t index)
{
    if (!IsLiveIndex(index))
    {
        LogFormat(kLogModeError, 0, "HandleAllocator: slot %u is not live (already freed or never given out); not freed", index);
        return false;
    }
    FreeLiveIndex(index);
    return true;
}

void HandleAllocator::FreeAll()
{
    uint32_t count = static_cast<uint32_t>(m_Slots.size());
    for (uint32_t index = 1; index < count; ++index)
    {
        if (IsLiveIndex(index))
            FreeLiveIndex(index);
    }
}

void HandleAllocator::Destroy()
{
    m_Slots.clear_dealloc();
    m_NextFree = kDestroyedFreeHead;
}
