#include "Runtime/Core/Memory/SingleBlockLayout.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>
#include <limits>

namespace
{
    const uint64_t kInitialAlignment = 4;
    const uint64_t kMaxUInt64 = std::numeric_limits<uint64_t>::max();
}

SingleBlockLayout::SingleBlockLayout(MemoryLabel entriesLabel)
    : m_TotalSize(0)
    , m_Alignment(kInitialAlignment)
    , m_Entries(entriesLabel)
    , m_Failed(false)
{
}

int SingleBlockLayout::RejectMissingParent(int parent)
{
    LogFormat(kLogModeError, 0, "SingleBlockLayout: nested array names parent entry %d, which does not exist", parent);
    m_Failed = true;
    return -1;
}

int SingleBlockLayout::Add(uint64_t pointerLocation, int parent, size_t count, size_t elementSize, size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
    {
        LogFormat(kLogModeError, 0, "SingleBlockLayout: array alignment %zu is not a power of two", alignment);
        m_Failed = true;
        return -1;
    }
    if (parent != kNoParent && (parent < 0 || static_cast<uint64_t>(parent) >= m_Entries.size()))
        return RejectMissingParent(parent);
    if (parent == kNoParent && pointerLocation == 0)
    {
        LogFormat(kLogModeError, 0, "SingleBlockLayout: array has no pointer location");
        m_Failed = true;
        return -1;
    }
    if (parent != kNoParent)
    {
        // The pointer is written into the parent's bytes; it must lie wholly
        // inside them or the write would land in a neighbouring array.
        const uint64_t parentSize = m_Entries[parent].size;
        if (parentSize < sizeof(void*) || pointerLocation > parentSize - sizeof(void*))
        {
            LogFormat(kLogModeError, 0,
                      "SingleBlockLayout: pointer at offset %llu does not fit inside parent entry %d of %llu bytes",
                      static_cast<unsigned long long>(pointerLocation), parent,
                      static_cast<unsigned long long>(parentSize));
            m_Failed = true;
            return -1;
        }
    }

    const uint64_t offset = (m_TotalSize + alignment - 1) & ~static_cast<uint64_t>(alignment - 1);
    const bool sizeOverflows = elementSize != 0 && count > kMaxUInt64 / elementSize;
    const uint64_t size = sizeOverflows ? 0 : static_cast<uint64_t>(count) * elementSize;
    if (sizeOverflows || offset < m_TotalSize || size > kMaxUInt64 - offset)
    {
        LogFormat(kLogModeError, 0, "SingleBlockLayout: array of %zu elements of %zu bytes overflows the block size",
                  count, elementSize);
        m_Failed = true;
        return -1;
    }

    Entry entry;
    entry.parent = parent;
    entry.offset = offset;
    entry.size = size;
    entry.pointerLocation = pointerLocation;
    m_Entries.push_back(entry);

    m_TotalSize = offset + size;
    if (alignment > m_Alignment)
        m_Alignment = alignment;
    return static_cast<int>(m_Entries.size() - 1);
}

void* SingleBlockLayout::Allocate(MemoryLabel label)
{
    if (m_Failed)
    {
        LogFormat(kLogModeError, 0, "SingleBlockLayout: layout has a rejected array; nothing allocated");
        return nullptr;
    }

    char* block = static_cast<char*>(MallocLabeled(m_TotalSize, m_Alignment, label, kAllocateOptionNone, __FILE__, __LINE__));
    if (!block)
        return nullptr;

    for (const Entry& entry : m_Entries)
    {
        void* address = block + entry.offset;
        // Parents precede their children, so a nested location is already
        // inside memory this call owns; records there may be unaligned.
        void* location = entry.parent == kNoParent
            ? reinterpret_cast<void*>(static_cast<uintptr_t>(entry.pointerLocation))
            : block + m_Entries[entry.parent].offset + entry.pointerLocation;
        std::memcpy(location, &address, sizeof(address));
    }
    return block;
}
