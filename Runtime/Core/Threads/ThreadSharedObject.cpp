/*
 * Drops references to shared objects and destroys them at zero, either at once or through a
 * per-thread scope that merges repeated releases. ReleaseThreadShared hands the object to the
 * innermost scope, which keeps a single pending object, label and count, and Flush turns them into
 * one counted Release.
 */
#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include "Runtime/Core/Memory/MemoryManager.h"

void ThreadSharedObject::Release(MemoryLabel label)
{
    Release(label, 1);
}

void ThreadSharedObject::Release(MemoryLabel label, int32_t count)
{
    if (__atomic_sub_fetch(&m_RefCount, count, __ATOMIC_ACQ_REL) != 0)
        return;

    // The block starts at the most-derived object, which need not be where
    // this base sits when the class has several bases.
    void* block = dynamic_cast<void*>(this);
    // The block address is taken before this call, because afterwards the dynamic type needed to
    // find it is gone.
    this->~ThreadSharedObject();
    FreeLabeled(block, label);
}

void ThreadSharedObject::ReleaseAndDelete()
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_ACQ_REL) != 0)
        return;
    delete this;
}

namespace
{
thread_local ThreadSharedReleaseScope* t_ReleaseScope = nullptr;
}

ThreadSharedReleaseScope::ThreadSharedReleaseScope()
    : m_Object(nullptr), m_Label(kMemDefault), m_Count(0), m_Outer(t_ReleaseScope)
{
    t_ReleaseScope = this;
}

ThreadSharedReleaseScope::~ThreadSharedReleaseScope()
{
    // A destructor run by a release may give back references of its own.
    while (m_Object != nullptr)
        Flush();
    t_ReleaseScope = m_Outer;
}

void ThreadSharedReleaseScope::Add(ThreadSharedObject* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    // Flushing may run a destructor that adds to this same scope, so one pass may not be enough.
    while (m_Object != nullptr && (object != m_Object || label != m_Label))
        Flush();
    if (m_Object == nullptr)
    {
        m_Object = object;
        m_Label = label;
    }
    ++m_Count;
}

void ThreadSharedReleaseScope::Flush()
{
    ThreadSharedObject* object = m_Object;
    const int32_t count = m_Count;
    // Emptied before Release, since a destructor run there may call Add on this scope.
    m_Object = nullptr;
    m_Count = 0;
    if (object != nullptr && count > 0)
        object->Release(m_Label, count);
}

void ReleaseThreadShared(ThreadSharedObject* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    if (ThreadSharedReleaseScope* scope = t_ReleaseScope)
        scope->Add(object, label);
    else
        object->Release(label);
}
