/*
 * Keeps the open pools of each thread as a chain, with t_Current as the innermost and m_Enclosing
 * leading outwards. Both hand-over functions append to the innermost pool, and its destructor
 * empties it from the back.
 */
#include "Kits/Shell/ShellAutoreleasePool.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
thread_local ShellAutoreleasePool* t_Current = nullptr;

void ReportNoPool()
{
    DebugLog("An object was autoreleased with no pool in place - it leaks", 0, __FILE__, __LINE__, kLogModeError);
}
}  // namespace

ShellAutoreleasePool::ShellAutoreleasePool() : m_Entries(kMemDefault), m_Enclosing(t_Current) { t_Current = this; }

ShellAutoreleasePool::~ShellAutoreleasePool()
{
    // Objects released here may autorelease others: they land in this pool
    // and are released in the same drain.
    while (!m_Entries.empty())
    {
        const Entry entry = m_Entries.back();
        // Taken out before the release, which may add entries and so move the array.
        m_Entries.pop_back();
        // A null release function marks a block from ShellAutoreleaseAllocate, which is freed
        // under its own label.
        if (entry.release != nullptr)
            entry.release(entry.object);
        else
            FreeLabeled(entry.object, entry.label);
    }
    // Done only after the drain, so that late arrivals still find this pool.
    if (t_Current == this)
        t_Current = m_Enclosing;
}

ShellAutoreleasePool* ShellAutoreleasePool::Current() { return t_Current; }

bool ShellAutorelease(void (*release)(void* object), void* object)
{
    if (t_Current == nullptr)
    {
        ReportNoPool();
        return false;
    }
    // A null object or function is not stored, yet the call still returns true.
    if (release != nullptr && object != nullptr)
        t_Current->m_Entries.push_back(ShellAutoreleasePool::Entry{release, object, kMemDefault});
    return true;
}

void* ShellAutoreleaseAllocate(size_t size, MemoryLabel label)
{
    if (t_Current == nullptr)
    {
        ReportNoPool();
        return nullptr;
    }
    void* block = MallocLabeled(size, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    if (block != nullptr)
        t_Current->m_Entries.push_back(ShellAutoreleasePool::Entry{nullptr, block, label});
    return block;
}
