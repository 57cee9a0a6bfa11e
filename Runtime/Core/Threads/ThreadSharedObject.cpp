#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include "Runtime/Core/Memory/MemoryManager.h"

void ThreadSharedObject::Release(MemoryLabel label)
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_ACQ_REL) != 0)
        return;

    // The block starts at the most-derived object, which need not be where
    // this base sits when the class has several bases.
    void* block = dynamic_cast<void*>(this);
    this->~ThreadSharedObject();
    FreeLabeled(block, label);
}

void ThreadSharedObject::ReleaseAndDelete()
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_ACQ_REL) != 0)
        return;
    delete this;
}
