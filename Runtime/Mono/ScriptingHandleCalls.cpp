/*
 * Ties engine records to managed objects through a native pointer kept in each object. The Init
 * calls store a new record and free the one it replaces; the cleanup calls empty the field first,
 * then release the record on the main thread, at once or through a posted call. An emptied field
 * marks a record as already given up, so repeated cleanup releases nothing twice. Gradients are
 * also counted while they live.
 */
#include "Runtime/Mono/ScriptingHandleCalls.h"

#include <atomic>
#include <cstring>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Player/Services/AsyncOperation.h"

namespace
{
typedef void (*RecordRelease)(void* record);

// Takes the record out of the object's first field and releases it, on the
// main thread.
void ReleaseOnMainThread(ManagedObject* self, RecordRelease release)
{
    void* record = ManagedObjectGetNative(self);
    if (record == nullptr)
        return;
    // Cleared before the release, so a later call finds null and returns instead of releasing the
    // record again.
    ManagedObjectSetNative(self, nullptr);
    if (Thread::CurrentThreadIsMainThread())
    {
        release(record);
        return;
    }
    // Only the function and the record are posted, not the managed object, so the later release
    // does not touch that object.
    mr::PostNativeRelease(release, record);
}
}  // namespace

// --- Coroutine ---

void CoroutineReleaseCoroutine(ManagedObject* self)
{
    // CoroutineReleaseFromManaged posts itself to the main thread.
    if (self == nullptr)
        return;
    Coroutine* record = static_cast<Coroutine*>(ManagedObjectGetNative(self));
    ManagedObjectSetNative(self, nullptr);
    CoroutineReleaseFromManaged(record);
}

// --- AsyncOperation ---

static void ReleaseOperation(void* record)
{
    static_cast<AsyncOperation*>(record)->Release();
}

void AsyncOperationInternalDestroy(ManagedObject* self)
{
    // ReleaseOnMainThread would pass over an empty field in silence; this check makes a second
    // destroy raise instead.
    if (ManagedObjectGetNative(self) == nullptr)
        RaiseNullReferenceException("GetRef");
    ReleaseOnMainThread(self, &ReleaseOperation);
}

// --- AnimationCurve ---

static void FreeCurve(void* record)
{
    QUARN_DELETE(static_cast<AnimationCurve*>(record), kMemAnimation);
}

void AnimationCurveInit(ManagedObject* self, ManagedArray* keys)
{
    if (self != nullptr)
    {
        AnimationCurve* curve = QUARN_NEW(AnimationCurve, kMemAnimation)(kMemAnimation);
        // A constructor that runs again replaces the curve it made before.
        if (void* previous = ManagedObjectGetNative(self))
            FreeCurve(previous);
        ManagedObjectSetNative(self, curve);
    }
    if (keys == nullptr)
        return;
    // Read back from the object because the block above is skipped when there is none; keys
    // without a curve to hold them end in the exception.
    AnimationCurve* curve = static_cast<AnimationCurve*>(ManagedObjectGetNative(self));
    if (curve == nullptr)
        RaiseNullReferenceException("GetRef");
    const int32_t count = ManagedArrayLength(keys);
    // An empty array has no element 0 to take the address of, so the new curve simply stays
    // without keys.
    if (count > 0)
    {
        const Keyframe* first = static_cast<const Keyframe*>(ManagedArrayElementAddress(keys, 0, sizeof(Keyframe)));
        // The end pointer is one past the last key: three keys span first to first + 3.
        curve->Assign(first, first + count);
    }
    // The keys come from a script, in any order and with any times.
    curve->SortKeysByTime();
}

void AnimationCurveCleanup(ManagedObject* self)
{
    ReleaseOnMainThread(self, &FreeCurve);
}

// --- Gradient ---

static std::atomic<int> s_LiveScriptGradients{0};

static void FreeGradient(void* record)
{
    QUARN_DELETE(static_cast<Gradient*>(record), kMemAnimation);
    // Relaxed order is enough because the counter guards no other data; it is only a number to
    // read.
    s_LiveScriptGradients.fetch_sub(1, std::memory_order_relaxed);
}

int GetLiveScriptGradientCount()
{
    return s_LiveScriptGradients.load(std::memory_order_relaxed);
}

void GradientInit(ManagedObject* self)
{
    if (self == nullptr)
        return;
    Gradient* gradient = QUARN_NEW(Gradient, kMemAnimation)();
    // Without a new gradient the object keeps its previous one, and the count is unchanged.
    if (gradient == nullptr)
        return;
    // Counted before the old one is freed, so running Init again on an object takes the count from
    // 1 to 2 and back to 1.
    s_LiveScriptGradients.fetch_add(1, std::memory_order_relaxed);
    if (void* previous = ManagedObjectGetNative(self))
        FreeGradient(previous);
    ManagedObjectSetNative(self, gradient);
}

void GradientCleanup(ManagedObject* self)
{
    ReleaseOnMainThread(self, &FreeGradient);
}

// The casts drop each function's signature, so the compiler cannot notice here when a body's
// parameters stop matching its managed declaration.
void RegisterScriptingHandleCalls()
{
    RegisterInternalCall("QuarnEngine.Coroutine::ReleaseCoroutine", reinterpret_cast<const void*>(&CoroutineReleaseCoroutine));
    RegisterInternalCall("QuarnEngine.AsyncOperation::InternalDestroy", reinterpret_cast<const void*>(&AsyncOperationInternalDestroy));
    RegisterInternalCall("QuarnEngine.AnimationCurve::Init", reinterpret_cast<const void*>(&AnimationCurveInit));
    RegisterInternalCall("QuarnEngine.AnimationCurve::Cleanup", reinterpret_cast<const void*>(&AnimationCurveCleanup));
    RegisterInternalCall("QuarnEngine.Gradient::Init", reinterpret_cast<const void*>(&GradientInit));
    RegisterInternalCall("QuarnEngine.Gradient::Cleanup", reinterpret_cast<const void*>(&GradientCleanup));
}
