// Reference-counted base of data shared between the main thread, jobs and
// the render thread. The count starts at 1 for the creator; the last Release
// destroys the object and frees it under the memory label it was allocated
// with (ReleaseAndDelete instead deletes it, for objects made with new).
//
// Holders of many references to one object (the render nodes of a frame that
// draw one sprite or one material) may take and give them back in one step:
// AddRef and Release with a count, or ReleaseThreadShared inside a
// ThreadSharedReleaseScope, which gathers the calling thread's consecutive
// releases of the same object.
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
    // `count` references at once (count at least 1).
    void AddRef(int32_t count) { __atomic_fetch_add(&m_RefCount, count, __ATOMIC_SEQ_CST); }

    // At zero runs the destructor and frees the block under 'label'.
    void Release(MemoryLabel label);
    // Gives back `count` references at once (count at least 1); at zero as
    // Release.
    void Release(MemoryLabel label, int32_t count);
    // At zero runs the deleting destructor.
    void ReleaseAndDelete();

    int GetRefCount() const { return __atomic_load_n(&m_RefCount, __ATOMIC_ACQUIRE); }

private:
    int32_t m_RefCount;
};

// Gathers the releases ReleaseThreadShared makes on the thread that opened it
// while it is open: a run of releases of one object becomes one counted
// release (when the next object comes, and at the end of the scope). Scopes
// nest; the innermost gathers. An object released into a scope lives on
// until the scope lets go of it: the scope's owner must not need its
// destruction earlier.
class ThreadSharedReleaseScope
{
public:
    ThreadSharedReleaseScope();
    ~ThreadSharedReleaseScope();
    ThreadSharedReleaseScope(const ThreadSharedReleaseScope&) = delete;
    ThreadSharedReleaseScope& operator=(const ThreadSharedReleaseScope&) = delete;

    void Add(ThreadSharedObject* object, MemoryLabel label);
    // Gives back what was gathered so far.
    void Flush();

private:
    ThreadSharedObject* m_Object;
    MemoryLabel m_Label;
    int32_t m_Count;
    ThreadSharedReleaseScope* m_Outer;
};

// One reference of the object given back: through the calling thread's
// open ThreadSharedReleaseScope, else at once. Null does nothing.
void ReleaseThreadShared(ThreadSharedObject* object, MemoryLabel label);
