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
    ASSERT_NE(static_cast<void*>(data), static_cast<void*>(shared));
    shared->Release(kMemFile);
    EXPECT_EQ(1, destroyed);
}

TEST(Core_ThreadSharedObject, ReleaseAndDeleteUsesTheDeletingDestructor)
{
    int destroyed = 0;
    SharedData* data = new SharedData(&destroyed);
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
                shared->AddRef();
                shared->Release(kMemFile);
            }
            return nullptr;
        }, data);
    }
    for (Thread& thread : threads)
        thread.WaitForExit();

    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(1, data->GetRefCount());
    data->Release(kMemFile);
    EXPECT_EQ(1, destroyed);
}
