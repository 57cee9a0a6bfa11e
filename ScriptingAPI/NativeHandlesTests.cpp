#include "ScriptingAPI/NativeHandles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace
{
// Test doubles of the engine's bodies: each counts its calls; Init stores a
// marker as the record, the releases check and clear it.
struct HandleCallCounts
{
    std::atomic<int> gradientInits{0};
    std::atomic<int> gradientCleanups{0};
    std::atomic<int> operationDestroys{0};
    std::atomic<int> coroutineReleases{0};

    void Reset()
    {
        gradientInits = gradientCleanups = operationDestroys = coroutineReleases = 0;
    }
};
// Static: the finalizer thread may count after a test ended.
HandleCallCounts s_HandleCallCounts;
HandleCallCounts* const s_HandleCalls = &s_HandleCallCounts;
char s_HandleRecord;

void**& RecordSlot(ManagedObject* self)
{
    return *reinterpret_cast<void***>(reinterpret_cast<char*>(self) + 16);
}

void DoubleGradientInit(ManagedObject* self)
{
    ++s_HandleCalls->gradientInits;
    RecordSlot(self) = reinterpret_cast<void**>(&s_HandleRecord);
}
// Counts the release of a record that was set; like the engine, a missing
// operation raises.
void CountRelease(ManagedObject* self, std::atomic<int>& count)
{
    if (RecordSlot(self) != nullptr)
        ++count;
    RecordSlot(self) = nullptr;
}
void DoubleGradientCleanup(ManagedObject* self) { CountRelease(self, s_HandleCalls->gradientCleanups); }
void DoubleCoroutineRelease(ManagedObject* self) { CountRelease(self, s_HandleCalls->coroutineReleases); }
void DoubleOperationDestroy(ManagedObject* self)
{
    if (RecordSlot(self) == nullptr)
        mr::RaiseNamed("System", "NullReferenceException", "GetRef");
    CountRelease(self, s_HandleCalls->operationDestroys);
}
}  // namespace

class ManagedAPI_NativeHandles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, LoadQuarnEngineForTests());
        s_HandleCallCounts.Reset();
        mr::RegisterInternalCall("QuarnEngine.Gradient::Init", reinterpret_cast<const void*>(&DoubleGradientInit));
        mr::RegisterInternalCall("QuarnEngine.Gradient::Cleanup", reinterpret_cast<const void*>(&DoubleGradientCleanup));
        mr::RegisterInternalCall("QuarnEngine.AsyncOperation::InternalDestroy", reinterpret_cast<const void*>(&DoubleOperationDestroy));
        mr::RegisterInternalCall("QuarnEngine.Coroutine::ReleaseCoroutine", reinterpret_cast<const void*>(&DoubleCoroutineRelease));
    }

    // The class's finalizer, run on this thread; the exception it let out.
    static ManagedObject* Finalize(ManagedObject* object)
    {
        try
        {
            object->klass->finalizer(object);
        }
        catch (const mr::RaisedException& raised)
        {
            return raised.Exception();
        }
        return nullptr;
    }
};

namespace
{
template<class T>
T* NewWithRecord()
{
    T* object = static_cast<T*>(mr::ObjectNew(mr::ClassOf<T>()));
    object->m_Ptr = &s_HandleRecord;
    return object;
}

// Made on a short-lived attached thread, so that no stale stack word keeps
// them; returns nothing the collector could see.
__attribute__((noinline)) void MakeDroppedGradients(int count)
{
    std::thread worker([count] {
        ManagedThread* self = mr::ThreadAttach(mr::DomainGet());
        for (int i = 0; i < count; ++i)
            mr::ObjectNewConstructed(mr::ClassOf<QuarnEngine::Gradient>());
        mr::ThreadDetach(self);
    });
    worker.join();
}

__attribute__((noinline)) void ScrubHandleTestStack()
{
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof(area); ++i)
        area[i] = 0;
}
}  // namespace

TEST_F(ManagedAPI_NativeHandles, ConstructorsMakeTheEngineRecordThroughInit)
{
    // (The animation curve's constructors run over the engine's own calls
    // in the bridge's tests.)
    ManagedObject* gradient = mr::ObjectNewConstructed(mr::ClassOf<QuarnEngine::Gradient>());
    EXPECT_EQ(1, s_HandleCallCounts.gradientInits);
    EXPECT_EQ(&s_HandleRecord, static_cast<void*>(static_cast<QuarnEngine::Gradient*>(gradient)->m_Ptr));
}

TEST_F(ManagedAPI_NativeHandles, FinalizersGiveTheirRecordBack)
{
    EXPECT_EQ(nullptr, Finalize(NewWithRecord<QuarnEngine::Gradient>()));
    EXPECT_EQ(nullptr, Finalize(NewWithRecord<QuarnEngine::Coroutine>()));
    EXPECT_EQ(nullptr, Finalize(NewWithRecord<QuarnEngine::AsyncOperation>()));
    EXPECT_EQ(1, s_HandleCallCounts.gradientCleanups);
    EXPECT_EQ(1, s_HandleCallCounts.coroutineReleases);
    EXPECT_EQ(1, s_HandleCallCounts.operationDestroys);

    // The operation classes the engine makes inherit the operation's finalizer.
    for (ManagedClass* klass : {mr::ClassOf<QuarnEngine::AssetBundleCreateRequest>(), mr::ClassOf<QuarnEngine::AssetBundleRequest>(),
                                mr::ClassOf<QuarnEngine::ResourceRequest>()})
    {
        ManagedObject* operation = mr::ObjectNew(klass);
        static_cast<QuarnEngine::AsyncOperation*>(operation)->m_Ptr = &s_HandleRecord;
        EXPECT_EQ(nullptr, Finalize(operation)) << klass->name;
    }
    EXPECT_EQ(4, s_HandleCallCounts.operationDestroys);
}

TEST_F(ManagedAPI_NativeHandles, AnExceptionOfTheReleaseLeavesTheFinalizer)
{
    // An operation whose pointer was never set: InternalDestroy raises, and
    // the finalizer raises it again once the base finalizer ran.
    ManagedObject* exception = Finalize(mr::ObjectNew(mr::ClassOf<QuarnEngine::AsyncOperation>()));
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("NullReferenceException", exception->klass->name);
    EXPECT_EQ(0, s_HandleCallCounts.operationDestroys);
}

TEST_F(ManagedAPI_NativeHandles, TheCollectorFinalizesDroppedObjects)
{
    MakeDroppedGradients(8);
    EXPECT_EQ(8, s_HandleCallCounts.gradientInits);
    // Stale words may delay a collection: a few rounds.
    for (int attempt = 0; attempt < 5 && s_HandleCallCounts.gradientCleanups < 8; ++attempt)
    {
        ScrubHandleTestStack();
        mr::GCCollectAndFinalize();
    }
    // Objects dropped by earlier tests of the process may be among them.
    EXPECT_GE(s_HandleCallCounts.gradientCleanups, 8);
}
