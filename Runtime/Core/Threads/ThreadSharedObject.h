// Reference-counted base of data shared between the main thread, jobs and
// the render thread. The count starts at 1 for the creator; the last Release
// destroys the object and frees it under the memory label it was allocated
// with (ReleaseAndDelete instead deletes it, for objects made with new).
#pragma once

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdint>

class ThreadSharedObject
{
public:
    ThreadSharedObject() : m_RefCount(1) {}
    virtual ~ThreadSharedObject() {}

    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() { __atomic_fetch_add(&m_RefCount, 1, __ATOMIC_SEQ_CST); }

    // At zero runs the destructor and frees the block under 'label'.
    void Release(MemoryLabel label);
    // At zero runs the deleting destructor.
    void ReleaseAndDelete();

    int GetRefCount() const { return __atomic_load_n(&m_RefCount, __ATOMIC_ACQUIRE); }

private:
    int32_t m_RefCount;
};
