/*
 * Checks what happens to the native part of managed gradients, curves, operations and coroutines
 * when the managed object is finalized, and how a curve takes its keys. Tests make a managed
 * object, read its native pointer with ManagedObjectGetNative, call the class finalizer directly
 * through RunFinalizer and look at the pointer again. The pointer is cleared by the finalizer
 * itself on whichever thread it runs. An engine gradient or curve is freed at once on the main
 * thread, but from another thread its free waits until RunPending drains the main thread's call
 * queue.
 */
#include "Runtime/Mono/ScriptingHandleCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <thread>
#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Player/Services/AsyncOperation.h"
#include "ScriptingAPI/CoreClasses.h"

class Mono_ScriptingHandleCalls : public monotest::MonoFixture
{
protected:
    void SetUp() override
    {
        // The runtime fixture comes first and the handle calls are registered after it, the same
        // order in which the curve benchmark starts the runtime and then registers them.
        monotest::MonoFixture::SetUp();
        RegisterScriptingHandleCalls();
    }

    // The managed object's finalizer, on the calling thread; the exception it
    // let out.
    static ManagedObject* RunFinalizer(ManagedObject* object)
    {
        // Calls the finalizer through the class as a plain function, so the moment it runs does
        // not depend on a collection. Null means that nothing was raised.
        return monotest::RaisedBy([object] { object->klass->finalizer(object); });
    }
};

namespace
{
// An operation that reports its deletion.
class HandleTestOperation : public AsyncOperation
{
public:
    explicit HandleTestOperation(bool* deleted) : m_Deleted(deleted) {}
    // Writes through the test's pointer, so the flag must outlive the operation.
    ~HandleTestOperation() override { *m_Deleted = true; }
    // The operation stays unfinished: the test is about its reference count, and completion plays
    // no part in it.
    bool IsDone() override { return false; }
    float GetProgress() override { return 0.0f; }

private:
    bool* m_Deleted;
};
}  // namespace

TEST_F(Mono_ScriptingHandleCalls, AGradientOwnsAnEngineGradientUntilItIsFinalized)
{
    // Allocates and runs the constructor, which is why the native pointer is already set on the
    // next line. Plain ObjectNew, used further down, leaves the constructor out.
    ManagedObject* gradient = mr::ObjectNewConstructed(mr::ClassOf<QuarnEngine::Gradient>());
    const Gradient* record = static_cast<const Gradient*>(ManagedObjectGetNative(gradient));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(2, record->m_NumColorKeys);
    EXPECT_EQ(2, record->m_NumAlphaKeys);

    // On the main thread the record goes at once (an AddressSanitizer build
    // reports it when it does not go at all).
    EXPECT_EQ(nullptr, RunFinalizer(gradient));
    EXPECT_EQ(nullptr, ManagedObjectGetNative(gradient));
    // A second finalization finds nothing to free.
    EXPECT_EQ(nullptr, RunFinalizer(gradient));
}

TEST_F(Mono_ScriptingHandleCalls, AFinalizerOffTheMainThreadLeavesTheFreeToTheMainThread)
{
    ManagedObject* curve = mr::ObjectNewConstructed(mr::ClassOf<QuarnEngine::AnimationCurve>());
    ASSERT_NE(nullptr, ManagedObjectGetNative(curve));
    std::thread finalizer([curve] { EXPECT_EQ(nullptr, RunFinalizer(curve)); });
    // The join comes before the pointer is read, so the finalizer has finished and the read cannot
    // race with it.
    finalizer.join();
    // The object lets go at once; the engine curve is freed by the main
    // thread's calls.
    EXPECT_EQ(nullptr, ManagedObjectGetNative(curve));
    // Runs the queued free here instead of leaving it to whatever drains the queue next.
    GetMainThreadCallQueue().RunPending();
}

namespace
{
// Gradients made on a thread of their own, so that no word of this thread's
// stack keeps them.
__attribute__((noinline)) void DropGradientsOnAWorker(int count)
{
    // The worker attaches to the domain before it allocates and detaches when done. The new
    // gradients are not stored anywhere, and the stack that held them is gone after the join.
    std::thread worker([count] {
        ManagedThread* self = mr::ThreadAttach(mr::DomainGet());
        for (int i = 0; i < count; ++i)
            mr::ObjectNewConstructed(mr::ClassOf<QuarnEngine::Gradient>());
        mr::ThreadDetach(self);
    });
    worker.join();
}

// Overwrites 64 KB of stack below the caller, where finished calls may have left words that look
// like references and would keep gradients alive. The volatile array stops the writes from being
// optimised away, and noinline keeps it in a frame of its own.
__attribute__((noinline)) void ScrubGradientTestStack()
{
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof(area); ++i)
        area[i] = 0;
}
}  // namespace

TEST_F(Mono_ScriptingHandleCalls, DroppedGradientsAreFreedOnTheMainThreadAfterACollection)
{
    // Carries out frees still queued from earlier, so that they do not lower the live count after
    // it is taken as the baseline.
    GetMainThreadCallQueue().RunPending();
    const int before = GetLiveScriptGradientCount();
    DropGradientsOnAWorker(8);
    EXPECT_EQ(before + 8, GetLiveScriptGradientCount());
    // The finalizers run on the collector's finalizer thread: they let go of
    // the records, the frees wait for the main thread. Stale words may delay
    // a collection: a few rounds.
    int freed = 0;
    for (int attempt = 0; attempt < 5 && freed < 8; ++attempt)
    {
        ScrubGradientTestStack();
        mr::GCCollectAndFinalize();
        // Compared before the queue runs: finalizers may have let go of records, but the live
        // count may fall only through RunPending. If round one freed 3, round two must still find
        // before + 5 live here.
        EXPECT_EQ(before + 8, GetLiveScriptGradientCount() + freed) << "freed off the main thread";
        GetMainThreadCallQueue().RunPending();
        // Worked out from the baseline each round, not added up, so it covers the rounds so far.
        freed = before + 8 - GetLiveScriptGradientCount();
    }
    // Gradients dropped by earlier tests of the process may be among them.
    EXPECT_GE(freed, 8);
}

TEST_F(Mono_ScriptingHandleCalls, ACurveMadeWithKeysHoldsThem)
{
    ManagedArray* keys = mr::ArrayNew(mr::ClassOf<QuarnEngine::Keyframe>(), 2);
    QuarnEngine::Keyframe* key = static_cast<QuarnEngine::Keyframe*>(ManagedArrayElementAddress(keys, 0, sizeof(QuarnEngine::Keyframe)));
    key[0] = {0.0f, 1.0f, 0.0f, 0.0f};
    key[1] = {2.0f, 5.0f, 0.5f, -0.5f};
    // The parameter count of 1 picks the constructor that takes the key array.
    ManagedMethod* constructor = mr::ClassFindMethod(mr::ClassOf<QuarnEngine::AnimationCurve>(), ".ctor", 1);
    ASSERT_NE(nullptr, constructor);
    ManagedObject* curve = mr::ObjectNew(mr::ClassOf<QuarnEngine::AnimationCurve>());
    // A reference argument is passed as the reference itself, not as the address of a variable
    // holding it.
    void* arguments[] = {keys};
    ManagedObject* exception = nullptr;
    mr::RuntimeInvoke(constructor, curve, arguments, 1, &exception);
    ASSERT_EQ(nullptr, exception);
    const AnimationCurve* record = static_cast<const AnimationCurve*>(ManagedObjectGetNative(curve));
    ASSERT_NE(nullptr, record);
    ASSERT_EQ(2, record->GetKeyCount());
    EXPECT_EQ(5.0f, record->GetKey(1).value);
    EXPECT_EQ(-0.5f, record->GetKey(1).outSlope);
    EXPECT_EQ(nullptr, RunFinalizer(curve));
}

TEST_F(Mono_ScriptingHandleCalls, ANewCurveIsEmptyClampedAndSortsTheKeysItIsGiven)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Makes a managed key array from times alone. Time 3 becomes the key {3, 30, 1, 2}; the fixed
    // outSlope of 2 is checked after sorting to show that the other members travel with the time.
    auto keysOf = [](std::initializer_list<float> times) {
        ManagedArray* keys = mr::ArrayNew(mr::ClassOf<QuarnEngine::Keyframe>(), static_cast<int32_t>(times.size()));
        QuarnEngine::Keyframe* key = static_cast<QuarnEngine::Keyframe*>(ManagedArrayElementAddress(keys, 0, sizeof(QuarnEngine::Keyframe)));
        for (float time : times)
            *key++ = QuarnEngine::Keyframe(time, time * 10.0f, 1.0f, 2.0f);
        return keys;
    };
    struct CurveCase
    {
        const char* what;
        ManagedArray* keys;
        std::vector<float> times;
    };
    // Input times and the order expected from them. NaN compares false with everything, so a plain
    // less-than over such times is no valid sort order; the curve must place the NaN keys last,
    // after 3.
    const CurveCase cases[] = {
        {"null", nullptr, {}},
        {"empty", keysOf({}), {}},
        {"out of order", keysOf({2.0f, 0.0f, 1.0f}), {0.0f, 1.0f, 2.0f}},
        {"NaN and infinite times", keysOf({nan, 3.0f, -inf, nan, 1.0f}), {-inf, 1.0f, 3.0f, nan, nan}},
    };
    for (const CurveCase& c : cases)
    {
        ManagedObject* curve = mr::ObjectNew(mr::ClassOf<QuarnEngine::AnimationCurve>());
        AnimationCurveInit(curve, c.keys);
        const AnimationCurve* record = static_cast<const AnimationCurve*>(ManagedObjectGetNative(curve));
        ASSERT_NE(nullptr, record) << c.what;
        // The cache, wrap modes and rotation order are checked in each case, so the keys given
        // must not influence them.
        EXPECT_EQ(0, record->GetCache().index) << c.what;
        EXPECT_EQ(inf, record->GetCache().time) << c.what;
        EXPECT_EQ(kWrapClamp, record->GetPreInfinity()) << c.what;
        EXPECT_EQ(kWrapClamp, record->GetPostInfinity()) << c.what;
        EXPECT_EQ(4, record->GetRotationOrder()) << c.what;
        // An ASSERT because the loop below indexes the curve by the expected count and would read
        // past its end if it held fewer keys.
        ASSERT_EQ(static_cast<int>(c.times.size()), record->GetKeyCount()) << c.what;
        for (size_t i = 0; i < c.times.size(); ++i)
        {
            const Keyframe& key = record->GetKey(static_cast<int>(i));
            // NaN is not equal to itself, so EXPECT_EQ would fail even when the key is in the
            // right place.
            if (std::isnan(c.times[i]))
                EXPECT_TRUE(std::isnan(key.time)) << c.what << " " << i;
            else
                EXPECT_EQ(c.times[i], key.time) << c.what << " " << i;
            EXPECT_EQ(2.0f, key.outSlope) << "the key goes whole";
        }
        EXPECT_EQ(nullptr, RunFinalizer(curve)) << c.what;
        EXPECT_EQ(nullptr, ManagedObjectGetNative(curve));
    }

    // A constructor run again replaces the curve (the first one is freed:
    // an AddressSanitizer build reports it when it is not).
    ManagedObject* twice = mr::ObjectNew(mr::ClassOf<QuarnEngine::AnimationCurve>());
    AnimationCurveInit(twice, keysOf({1.0f}));
    AnimationCurveInit(twice, nullptr);
    // No keys left shows that the second call did not keep or append to the key at time 1.
    EXPECT_EQ(0, static_cast<const AnimationCurve*>(ManagedObjectGetNative(twice))->GetKeyCount());
    AnimationCurveCleanup(twice);

    // Keys for no object: "GetRef"; nothing to free for none.
    ManagedObject* raised = monotest::RaisedBy([&] { AnimationCurveInit(nullptr, keysOf({1.0f})); });
    EXPECT_EQ("NullReferenceException", mrtest::ClassNameOf(raised));
    EXPECT_EQ("GetRef", mrtest::MessageOf(raised));
    // The same null object without keys raises nothing: it is the presence of keys that makes the
    // call raise.
    EXPECT_EQ(nullptr, monotest::RaisedBy([] { AnimationCurveInit(nullptr, nullptr); }));
    EXPECT_EQ(nullptr, monotest::RaisedBy([] { AnimationCurveCleanup(nullptr); }));
}

TEST_F(Mono_ScriptingHandleCalls, AnOperationObjectDropsItsReference)
{
    bool deleted = false;
    // A new operation holds one reference, kept by the test. AddRef makes it two, the finalizer
    // drops it to one, and the test's own Release takes it to zero and deletes the operation.
    HandleTestOperation* operation = new HandleTestOperation(&deleted);
    operation->AddRef();  // the managed object's
    ManagedObject* managed = mr::ObjectNew(mr::ClassOf<QuarnEngine::AssetBundleRequest>());
    ManagedObjectSetNative(managed, operation);
    EXPECT_EQ(nullptr, RunFinalizer(managed));
    EXPECT_EQ(nullptr, ManagedObjectGetNative(managed));
    EXPECT_FALSE(deleted);
    EXPECT_EQ(1, operation->GetRefCount());
    operation->Release();
    EXPECT_TRUE(deleted);

    // Without an operation the release raises, after the base finalizer.
    ManagedObject* exception = RunFinalizer(mr::ObjectNew(mr::ClassOf<QuarnEngine::AsyncOperation>()));
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("NullReferenceException", exception->klass->name);
    EXPECT_EQ("GetRef", monotest::ExceptionMessage(exception));
}

TEST_F(Mono_ScriptingHandleCalls, ACoroutineObjectWithoutARecordReleasesNothing)
{
    // Unlike an AsyncOperation without its native part, a Coroutine without one finalizes with no
    // exception.
    EXPECT_EQ(nullptr, RunFinalizer(mr::ObjectNew(mr::ClassOf<QuarnEngine::Coroutine>())));
}
