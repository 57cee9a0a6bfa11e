/*
 * Checks when shared objects die and how many references remain, by having the test objects bump
 * an outside counter in their destructors. Objects are placed in kMemFile blocks so that Release
 * can free them under the same label; the exception is the one made with new for ReleaseAndDelete.
 * Counts start at 1, and the test's own reference keeps an object readable until its final
 * release.
 */
#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <new>

namespace
{
    class SharedData : public ThreadSharedObject
    {
    public:
        explicit SharedData(int* destroyed) : m_Destroyed(destroyed) {}
        ~SharedData() override { ++*m_Destroyed; }

    private:
        int* m_Destroyed;
    };

    // Puts the shared base second so that it does not start the block.
    struct OtherBase
    {
        virtual ~OtherBase() {}
        double payload[3] = {};
    };

    class SharedSecondBase : public OtherBase, public ThreadSharedObject
    {
    public:
        explicit SharedSecondBase(int* destroyed) : m_Destroyed(destroyed) {}
        ~SharedSecondBase() override { ++*m_Destroyed; }

    private:
        int* m_Destroyed;
    };

    template<class T>
    T* NewLabeled(int* destroyed)
    {
        void* memory = MallocLabeled(sizeof(T), alignof(T), kMemFile);
        return new (memory) T(destroyed);
    }
}

TEST(Core_ThreadSharedObject, CountStartsAtOneAndLastReleaseDestroys)
{
    int destroyed = 0;
    SharedData* data = NewLabeled<SharedData>(&destroyed);
    EXPECT_EQ(1, data->GetRefCount());

    data->AddRef();
    EXPECT_EQ(2, data->GetRefCount());
    data->Release(kMemFile);
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(1, data->GetRefCount());

    data->Release(kMemFile);
    EXPECT_EQ(1, destroyed);
}

TEST(Core_ThreadSharedObject, ReleaseFreesTheWholeBlockWhenTheBaseIsNotFirst)
{
    int destroyed = 0;
    SharedSecondBase* data = NewLabeled<SharedSecondBase>(&destroyed);
    ThreadSharedObject* shared = data;
    // If both addresses were equal, the release below would pass even without finding the start of
    // the block.
    ASSERT_NE(static_cast<void*>(data), static_cast<void*>(shared));
    shared->Release(kMemFile);
    EXPECT_EQ(1, destroyed);
}

TEST(Core_ThreadSharedObject, ReleaseAndDeleteUsesTheDeletingDestructor)
{
    int destroyed = 0;
    SharedData* data = new SharedData(&destroyed);
    // The count goes 2, 1, 0, so only the second ReleaseAndDelete deletes.
    data->AddRef();
    data->ReleaseAndDelete();
    EXPECT_EQ(0, destroyed);
    data->ReleaseAndDelete();
    EXPECT_EQ(1, destroyed);
}

TEST(Core_ThreadSharedObject, ConcurrentReferencesDestroyExactlyOnce)
{
    const int kThreads = 4;
    const int kRounds = 20000;
    int destroyed = 0;
    SharedData* data = NewLabeled<SharedData>(&destroyed);

    Thread threads[kThreads];
    for (Thread& thread : threads)
    {
        thread.Run([](void* userData) -> void* {
            SharedData* shared = static_cast<SharedData*>(userData);
            for (int i = 0; i < kRounds; ++i)
            {
                // The test's own reference keeps the count at 1 or more during these pairs, so no
                // worker can bring it to zero.
                shared->AddRef();
                shared->Release(kMemFile);
            }
            return nullptr;
        }, data);
    }
    // Joining first means no worker still holds a temporary reference when the exact count is
    // checked.
    for (Thread& thread : threads)
        thread.WaitForExit();

    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(1, data->GetRefCount());
    data->Release(kMemFile);
    EXPECT_EQ(1, destroyed);
}

TEST(Core_ThreadSharedObject, CountedReferencesAreTakenAndGivenBackInOneStep)
{
    int destroyed = 0;
    SharedData* data = NewLabeled<SharedData>(&destroyed);
    // The count runs 1 + 4 = 5, then 5 - 3 = 2, then 2 - 2 = 0, which destroys the object.
    data->AddRef(4);
    EXPECT_EQ(5, data->GetRefCount());
    data->Release(kMemFile, 3);
    EXPECT_EQ(2, data->GetRefCount());
    EXPECT_EQ(0, destroyed);
    data->Release(kMemFile, 2);
    EXPECT_EQ(1, destroyed);
}

namespace
{
    // Holds a reference to another object and gives it back when destroyed.
    class SharedHolder : public ThreadSharedObject
    {
    public:
        // Takes over a reference the caller already owns; there is no AddRef here.
        SharedHolder(int* destroyed, ThreadSharedObject* held) : m_Destroyed(destroyed), m_Held(held) {}
        ~SharedHolder() override
        {
            ++*m_Destroyed;
            ReleaseThreadShared(m_Held, kMemFile);
        }

    private:
        int* m_Destroyed;
        ThreadSharedObject* m_Held;
    };
}

TEST(Core_ThreadSharedObject, AReleaseScopeGathersRunsOfReleasesAndGivesEverythingBackByItsEnd)
{
    int destroyedA = 0, destroyedB = 0, destroyedHolder = 0;
    SharedData* a = NewLabeled<SharedData>(&destroyedA);
    SharedData* b = NewLabeled<SharedData>(&destroyedB);
    void* memory = MallocLabeled(sizeof(SharedHolder), alignof(SharedHolder), kMemFile);
    SharedHolder* holder = new (memory) SharedHolder(&destroyedHolder, b);
    // a now has 3 references and b has 2: one of b's is given back directly, the other belongs to
    // the holder.
    a->AddRef(2);
    b->AddRef(1);
    {
        ThreadSharedReleaseScope scope;
        ReleaseThreadShared(a, kMemFile);
        ReleaseThreadShared(a, kMemFile);
        // A run is held until another object comes.
        EXPECT_EQ(3, a->GetRefCount());
        // Adding b flushes both gathered releases of a: 3 - 2 = 1.
        ReleaseThreadShared(b, kMemFile);
        EXPECT_EQ(1, a->GetRefCount());
        {
            ThreadSharedReleaseScope inner;
            // This is the last reference of a, given back when the inner scope closes.
            ReleaseThreadShared(a, kMemFile);
            EXPECT_EQ(0, destroyedA) << "the inner scope gathers";
        }
        EXPECT_EQ(1, destroyedA);
        // The holder's destructor, run by the scope, gives back its own
        // reference of b through the same scope.
        ReleaseThreadShared(holder, kMemFile);
        // Null is dropped before it reaches the scope, so the pending holder is not flushed.
        ReleaseThreadShared(nullptr, kMemFile);
        // Adding the holder flushed b's first release, 2 to 1. The remaining reference goes when
        // the scope's destructor destroys the holder, finds b pending and loops again.
        EXPECT_EQ(0, destroyedB);
    }
    EXPECT_EQ(1, destroyedHolder);
    EXPECT_EQ(1, destroyedB);
    // Without a scope a release is at once.
    int destroyedC = 0;
    SharedData* c = NewLabeled<SharedData>(&destroyedC);
    ReleaseThreadShared(c, kMemFile);
    EXPECT_EQ(1, destroyedC);
}
