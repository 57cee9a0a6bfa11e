/*
 * Runs script coroutines as reference-counted records linked into a list on their owning
 * behaviour. CreateCoroutine takes the first step at once; each step in Coroutine::Run calls
 * MoveNext, and HandleYieldedValue turns the yielded value into a wait that later leads to another
 * Run. Whatever will resume a record (a delayed call, an asynchronous operation, a download or
 * another coroutine) holds one reference to it, so a record that nothing will resume falls to zero
 * and ends. A managed wrapper holds a flag instead of a reference, which keeps a finished record
 * allocated until the wrapper lets go.
 */
#include "Runtime/Mono/Coroutine.h"

#include <atomic>
#include <cstring>
#include <string>

#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Services/AsyncOperation.h"
#include "Runtime/Player/Services/WWW.h"

namespace
{
// Delayed-call flags of each wait.
constexpr uint32_t kNextFrameFlags = kDelayedCallDynamicFrame | kDelayedCallWaitForNextFrame;  // 10
constexpr uint32_t kFixedUpdateFlags = kDelayedCallFixedStep;                                 // 1
constexpr uint32_t kEndOfFrameFlags = kDelayedCallEndOfFrame;                                 // 32

// What a step asks for after handling Current.
enum StepOutcome
{
    kStepScheduled,
    // A finished coroutine was yielded: the next step runs now.
    kStepRunAgain,
};

// A behaviour without a game object counts as inactive.
bool IsActiveBehaviourObject(const MonoBehaviour& behaviour)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

// The accessors hand out references to the owner's head and tail pointers, so assigning to them
// edits the list. In an empty list both end up at the new record; otherwise the old tail is joined
// to it and only the tail moves.
void LinkAtEnd(MonoBehaviour& owner, Coroutine* coroutine)
{
    coroutine->previous = owner.GetLastCoroutine();
    coroutine->next = nullptr;
    if (owner.GetLastCoroutine() != nullptr)
        owner.GetLastCoroutine()->next = coroutine;
    else
        owner.GetFirstCoroutine() = coroutine;
    owner.GetLastCoroutine() = coroutine;
    coroutine->inList = true;
}

// May run twice for one record: Stop unlinks it and the final Release tries again, where the
// inList test makes the second call do nothing. The owner must still be set, because the head and
// tail live there.
void Unlink(Coroutine* coroutine)
{
    if (!coroutine->inList || coroutine->owner == nullptr)
        return;
    MonoBehaviour& owner = *coroutine->owner;
    if (coroutine->previous != nullptr)
        coroutine->previous->next = coroutine->next;
    else
        owner.GetFirstCoroutine() = coroutine->next;
    if (coroutine->next != nullptr)
        coroutine->next->previous = coroutine->previous;
    else
        owner.GetLastCoroutine() = coroutine->previous;
    coroutine->previous = nullptr;
    coroutine->next = nullptr;
    coroutine->inList = false;
}

// Records allocated and not yet freed, including finished ones kept for a managed wrapper. Relaxed
// order is enough, as the number guards no other memory.
std::atomic<int> s_LiveRecords{0};

void FreeRecord(Coroutine* coroutine)
{
    s_LiveRecords.fetch_sub(1, std::memory_order_relaxed);
    QUARN_DELETE(coroutine, kMemMono);
}

void ReleaseCleanup(void* userData)
{
    Coroutine::Release(static_cast<Coroutine*>(userData));
}

// Schedules the next step; the caller has added the reference the delayed
// call holds. Without a delayed-call manager the reference goes at once.
void Schedule(Coroutine* coroutine, uint32_t flags, float delay)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    DelayedCall* call = nullptr;
    if (manager != nullptr && coroutine->owner != nullptr)
        call = manager->CallDelayed(&ContinueCoroutine, coroutine->owner->GetInstanceID(), coroutine, &ReleaseCleanup, flags,
                                    delay, 0.0f);
    // With no call made, no clean-up will run for it, so the reference is given back here. If it
    // was the last one, the coroutine ends now.
    if (call == nullptr)
        Coroutine::Release(coroutine);
}

// Takes the reference itself, whereas Schedule expects the caller to have done so; a caller that
// already holds one for the wait must use Schedule.
void ScheduleNextFrame(Coroutine* coroutine)
{
    Coroutine::AddRef(coroutine);
    Schedule(coroutine, kNextFrameFlags, 0.0f);
}

// A null class matches nothing, so a class missing from the table makes its values fall through to
// the later tests. The value itself must not be null.
bool IsOfClass(ManagedObject* value, ManagedClass* klass)
{
    return klass != nullptr && ManagedClassIsSubclassOf(ManagedObjectGetClass(value), klass);
}

// The asynchronous operation's completion, with the owner as its target. The
// operation's clean-up releases the operation's reference afterwards, so the
// step runs under a reference of its own.
void ContinueFromOperation(Object* target, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // With the operation's reference and the step's, the count inside Run is 3. If the script
    // stops the coroutine during the step, Stop gives up the operation's reference, and this one
    // keeps the record valid until the Release below.
    Coroutine::AddRef(coroutine);
    ContinueCoroutine(target, coroutine);
    Coroutine::Release(coroutine);
}

// A download's end, with the owner as its target; the wait's clean-up
// releases the wait's reference afterwards.
void ContinueFromDownload(Object* target, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // Cleared before the step, so that a Stop made by the script during it does not try to cancel
    // a wait that has already ended.
    coroutine->waitingForDownload = false;
    Coroutine::AddRef(coroutine);
    ContinueCoroutine(target, coroutine);
    Coroutine::Release(coroutine);
}

InstanceID OwnerID(const Coroutine* coroutine)
{
    return coroutine->owner != nullptr ? coroutine->owner->GetInstanceID() : kInstanceIDNone;
}

// Chooses the wait for a non-null yielded value. The first matching class wins and derived classes
// match too; a value of no known class, such as a boxed number, waits for the next frame. The
// owner must be set.
StepOutcome HandleYieldedValue(Coroutine* coroutine, ManagedObject* value)
{
    const CoreManagedClasses& core = GetCoreManagedClasses();
    MonoBehaviour& owner = *coroutine->owner;
    if (IsOfClass(value, core.waitForSeconds))
    {
        float seconds;
        // The delay is read as the first field, straight after the object header, so the managed
        // class must keep its float there. Yielding WaitForSeconds(2) schedules the step with the
        // next-frame flags and a delay of 2.
        std::memcpy(&seconds, reinterpret_cast<const char*>(value) + sizeof(ManagedObject), sizeof(seconds));
        Coroutine::AddRef(coroutine);
        Schedule(coroutine, kNextFrameFlags, seconds);
        return kStepScheduled;
    }
    if (IsOfClass(value, core.waitForFixedUpdate))
    {
        Coroutine::AddRef(coroutine);
        Schedule(coroutine, kFixedUpdateFlags, 0.0f);
        return kStepScheduled;
    }
    if (IsOfClass(value, core.waitForEndOfFrame))
    {
        Coroutine::AddRef(coroutine);
        Schedule(coroutine, kEndOfFrameFlags, -1.0f);
        return kStepScheduled;
    }
    ScriptingManager* manager = GetScriptingManagerPtr();
    ManagedClass* iEnumerator = manager != nullptr ? manager->GetCommonClasses().iEnumerator : nullptr;
    if (IsOfClass(value, iEnumerator))
    {
        Coroutine::AddRef(coroutine);  // the wait's
        // The nested coroutine takes its first step inside this call. Null means that it could not
        // start or has already finished; the reference taken above then goes to a next-frame call
        // instead.
        Coroutine* nested = CreateCoroutine(owner, value, nullptr);
        if (nested != nullptr)
        {
            // Linked both ways: the nested record knows whom to resume, and a waiter that is
            // stopped can remove itself from the nested record.
            nested->continuation = coroutine;
            coroutine->waitingFor = nested;
            return kStepScheduled;
        }
        Schedule(coroutine, kNextFrameFlags, 0.0f);
        return kStepScheduled;
    }
    if (IsOfClass(value, core.coroutine))
    {
        // A finished coroutine costs no frame, since Run goes straight on to the next MoveNext.
        // The flag `done` can still be read after the end because the wrapper keeps the record
        // allocated.
        Coroutine* waited = static_cast<Coroutine*>(ManagedObjectGetNative(value));
        if (waited == nullptr || waited->done)
            return kStepRunAgain;
        // There is one continuation slot per record, and the first waiter keeps it. No reference
        // is added for the second one and nothing is scheduled for it.
        if (waited->continuation != nullptr)
        {
            DebugLog("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for "
                     "another coroutine!",
                     0, "", 377, kLogModeLog, OwnerID(coroutine));
            return kStepScheduled;
        }
        Coroutine::AddRef(coroutine);
        waited->continuation = coroutine;
        coroutine->waitingFor = waited;
        return kStepScheduled;
    }
    // A download: resumed once it is done (looked at once a frame).
    if (IsOfClass(value, core.www))
    {
        WWW* www = static_cast<WWW*>(ManagedObjectGetNative(value));
        if (www != nullptr && !www->IsDone())
        {
            Coroutine::AddRef(coroutine);  // the wait's, released by its clean-up
            // Stop looks at this flag to learn that there is a download wait to cancel.
            coroutine->waitingForDownload = true;
            if (www->CallWhenDone(&ContinueFromDownload, &owner, coroutine, &ReleaseCleanup))
                return kStepScheduled;
            coroutine->waitingForDownload = false;
        }
        ScheduleNextFrame(coroutine);
        return kStepScheduled;
    }
    if (IsOfClass(value, core.asyncOperation))
    {
        // This one reference goes either to the operation's callback or to a next-frame call,
        // which is why the branches below use Schedule and not ScheduleNextFrame.
        Coroutine::AddRef(coroutine);
        AsyncOperation* operation = static_cast<AsyncOperation*>(ManagedObjectGetNative(value));
        if (operation != nullptr && !operation->IsDone())
        {
            // The operation has a single completion callback, already taken by another coroutine.
            // This one goes on next frame, whether or not the operation is done by then.
            if (operation->HasCompletionCallback())
            {
                DebugLog("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                         "operation can only be yielded once.",
                         0, "", 417, kLogModeError, OwnerID(coroutine));
                Schedule(coroutine, kNextFrameFlags, 0.0f);
                return kStepScheduled;
            }
            operation->SetCompletionCallback(&ContinueFromOperation, &owner, coroutine, &ReleaseCleanup);
            // The field is not cleared when an operation completes, so it can still hold the one
            // from an earlier yield, whose reference is given back first.
            if (coroutine->asyncOperation != nullptr)
                coroutine->asyncOperation->Release();
            operation->AddRef();
            coroutine->asyncOperation = operation;
            return kStepScheduled;
        }
        Schedule(coroutine, kNextFrameFlags, 0.0f);
        return kStepScheduled;
    }
    ScheduleNextFrame(coroutine);
    return kStepScheduled;
}

// Current decides the next step; an exception ends the coroutine.
StepOutcome ProcessCurrent(Coroutine* coroutine)
{
    ScriptingInvocationNoArgs invocation(coroutine->enumerator, coroutine->getCurrent);
    invocation.contextInstanceID = OwnerID(coroutine);
    invocation.logException = true;
    ManagedObject* exception = nullptr;
    ManagedObject* current = invocation.Invoke(&exception);
    // Nothing has been scheduled despite the value returned. As no reference was added, the record
    // falls to zero once those held around this step are dropped.
    if (exception != nullptr)
        return kStepScheduled;
    if (current == nullptr)
    {
        ScheduleNextFrame(coroutine);
        return kStepScheduled;
    }
    return HandleYieldedValue(coroutine, current);
}

// SetupCoroutine.InvokeMoveNext(enumerator, &result); false when it raised
// or the enumerator finished.
bool InvokeMoveNext(Coroutine* coroutine, bool& raised)
{
    // Keeps an error apart from a plain finish: Run resumes a waiting coroutine after a finish,
    // but not when `raised` is set. A missing InvokeMoveNext entry counts as an error for the same
    // reason.
    raised = false;
    ManagedMethod* invokeMoveNext = GetCoreManagedClasses().setupCoroutineInvokeMoveNext;
    if (invokeMoveNext == nullptr)
    {
        raised = true;
        return false;
    }
    bool result = false;
    ScriptingInvocation invocation(invokeMoveNext);
    invocation.arguments.AddObject(coroutine->enumerator);
    // The managed side writes its answer through this address, so `result` has to stay in place
    // for the whole call.
    invocation.arguments.AddIntPtr(&result);
    invocation.contextInstanceID = OwnerID(coroutine);
    invocation.logException = true;
    ManagedObject* exception = nullptr;
    invocation.Invoke(&exception);
    if (exception != nullptr)
    {
        raised = true;
        return false;
    }
    return result;
}

// Only a coroutine created with its method can match. One started from a bare enumerator, or
// nested in another, has a null method and cannot be reached by name.
bool MethodNameIs(const Coroutine* coroutine, const char* name)
{
    return coroutine->method != nullptr && std::strcmp(ManagedMethodGetName(coroutine->method), name) == 0;
}

// Pending steps of the behaviour whose coroutine the predicate selects.
template<class Selects>
void CancelPendingSteps(MonoBehaviour& behaviour, Selects selects)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
        return;
    // A captureless lambda converts to the plain function pointer wanted here, so the predicate
    // travels separately as match data, by address.
    manager->CancelCallDelayed(
        behaviour.GetInstanceID(), &ContinueCoroutine,
        [](void* userData, void* matchData) -> int {
            return (*static_cast<Selects*>(matchData))(static_cast<Coroutine*>(userData)) ? 1 : 0;
        },
        &selects);
}

// Cancels first, because Stop has no branch for a step that waits as a delayed call. Then at most
// one record still in the list is stopped; the walk returns at once, since Stop can free the
// record whose `next` it would read.
template<class Selects>
void StopMatching(MonoBehaviour& behaviour, Selects selects)
{
    CancelPendingSteps(behaviour, selects);
    for (Coroutine* coroutine = behaviour.GetFirstCoroutine(); coroutine != nullptr; coroutine = coroutine->next)
    {
        if (selects(coroutine))
        {
            Coroutine::Stop(coroutine);
            return;
        }
    }
}

Coroutine* StartFromMethod(MonoBehaviour& behaviour, ManagedMethod* method, ManagedObject* enumerator)
{
    return CreateCoroutine(behaviour, enumerator, method);
}

// Carries a wrapper's release over to the main thread, where CoroutineReleaseFromManaged is
// entered again and takes its main-thread path.
struct ReleaseFromManagedCall : MainThreadCallItem
{
    explicit ReleaseFromManagedCall(Coroutine* record) : coroutine(record) {}
    void Run() override { CoroutineReleaseFromManaged(coroutine); }
    Coroutine* coroutine;
};
}  // namespace

// Takes one step, or several while finished coroutines are yielded. Returns 1 when the caller
// still has its reference to release and 0 when that is already gone. The reference added here
// keeps the record valid while script code runs, as the script may stop this very coroutine.
int Coroutine::Run(Coroutine* coroutine)
{
    AddRef(coroutine);  // the step's
    for (;;)
    {
        bool raised = false;
        const bool moved = InvokeMoveNext(coroutine, raised);
        // Normally at least 2: the caller's reference and the step's. A count of 1 means that the
        // caller's was dropped during MoveNext, so the release below is the last, and the 0 tells
        // the caller not to release again.
        const int32_t count = coroutine->refCount;
        if (count == 1)
        {
            Release(coroutine);
            return 0;
        }
        if (raised)
        {
            Release(coroutine);
            return 1;
        }
        if (!moved)
        {
            if (Coroutine* continuation = coroutine->continuation)
            {
                // Both ends of the link are cleared before the waiter runs, so that it can yield
                // another coroutine and be linked afresh.
                coroutine->continuation = nullptr;
                continuation->waitingFor = nullptr;
                bool releaseLink = true;
                if (continuation->owner != nullptr)
                {
                    // Set before the waiter runs: if it yields this same coroutine again, it finds
                    // it finished and goes on instead of waiting.
                    coroutine->done = true;
                    // The waiter continues in the same frame. A result of 0 means that the link's
                    // reference has already gone and must not be released a second time.
                    releaseLink = Run(continuation) != 0;
                }
                if (releaseLink)
                    Release(continuation);
            }
            Release(coroutine);
            return 1;
        }
        // A finished coroutine yielded again and again loops here instead of
        // recursing once per yield.
        if (coroutine->owner == nullptr || ProcessCurrent(coroutine) != kStepRunAgain || coroutine->owner == nullptr)
        {
            // Also reached after a stop. The owner is tested before Current is read, because
            // handling the value needs it, and again afterwards, because script code run in
            // between can stop the coroutine.
            Release(coroutine);
            return 1;
        }
    }
}

void Coroutine::Release(Coroutine* coroutine)
{
    if (--coroutine->refCount > 0)
        return;
    // A record kept for its wrapper stays readable, and this flag lets a later yield of that
    // wrapper go straight on.
    coroutine->done = true;
    if (Coroutine* continuation = coroutine->continuation)
    {
        coroutine->continuation = nullptr;
        continuation->waitingFor = nullptr;
        // A waiter still linked here is not resumed, for example after an exception in the awaited
        // coroutine. It loses the link's reference, which ends it if nothing else holds one.
        Release(continuation);
    }
    if (Coroutine* waited = coroutine->waitingFor)
    {
        waited->continuation = nullptr;
        coroutine->waitingFor = nullptr;
    }
    Unlink(coroutine);
    if (AsyncOperation* operation = coroutine->asyncOperation)
    {
        coroutine->asyncOperation = nullptr;
        // The operation can outlive this reference, so its callback is removed first; otherwise it
        // could call into a record that is gone.
        operation->SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    if (coroutine->enumeratorHandle != 0)
    {
        ManagedGCHandleFree(coroutine->enumeratorHandle);
        coroutine->enumeratorHandle = 0;
    }
    coroutine->enumerator = nullptr;
    // While a wrapper still points at it, the emptied record stays allocated and
    // CoroutineReleaseFromManaged frees it later.
    if (!coroutine->heldByManaged)
        FreeRecord(coroutine);
}

// Detaches the record from its behaviour and gives up the reference of the first kind of wait
// found. When there is none, as during a coroutine's first step, the cleared owner is what makes
// Run leave. The record may be freed by the time this returns.
void Coroutine::Stop(Coroutine* coroutine)
{
    // Read before the owner is cleared, because cancelling a download needs the ID. Unlink
    // likewise has to come before the owner goes.
    const InstanceID ownerID = OwnerID(coroutine);
    Unlink(coroutine);
    coroutine->owner = nullptr;
    if (Coroutine* waited = coroutine->waitingFor)
    {
        waited->continuation = nullptr;
        coroutine->waitingFor = nullptr;
        Release(coroutine);
    }
    else if (AsyncOperation* operation = coroutine->asyncOperation)
    {
        // The operation's reference goes once: its completion no longer
        // reaches this record.
        coroutine->asyncOperation = nullptr;
        operation->SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
        Release(coroutine);
    }
    else if (coroutine->waitingForDownload)
    {
        // The wait goes; its clean-up releases the wait's reference.
        coroutine->waitingForDownload = false;
        WWW::CancelCallWhenDone(ownerID, coroutine);
    }
}

int ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // The target must still be the owner. A stopped record has a null owner, so a late call is
    // logged instead of running a step; the 1 leaves the caller's reference with the caller.
    if (object != nullptr && object == coroutine->owner)
        return Coroutine::Run(coroutine);
    DebugLog("Coroutine continue failure", 0, "", 65, kLogModeError, object != nullptr ? object->GetInstanceID() : 0);
    return 1;
}

Coroutine* CreateCoroutine(MonoBehaviour& behaviour, ManagedObject* enumerator, ManagedMethod* method)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    ManagedMethod* moveNext = nullptr;
    ManagedMethod* getCurrent = nullptr;
    if (manager != nullptr && enumerator != nullptr)
    {
        const CommonManagedClasses& common = manager->GetCommonClasses();
        // A class that does not implement the interface answers the
        // interface's own (abstract) method: no override.
        if (common.iEnumeratorMoveNext != nullptr)
            moveNext = ManagedObjectGetVirtualMethod(enumerator, common.iEnumeratorMoveNext);
        if (moveNext == common.iEnumeratorMoveNext)
            moveNext = nullptr;
        if (common.iEnumeratorGetCurrent != nullptr)
            getCurrent = ManagedObjectGetVirtualMethod(enumerator, common.iEnumeratorGetCurrent);
        if (getCurrent == common.iEnumeratorGetCurrent)
            getCurrent = nullptr;
    }
    if (moveNext == nullptr || getCurrent == nullptr)
    {
        if (method != nullptr)
            DebugLog((std::string("Coroutine '") + ManagedMethodGetName(method) + "' couldn't be started!").c_str(), 0, "", 675,
                     kLogModeLog, behaviour.GetInstanceID());
        else
            DebugLog("Coroutine couldn't be started!", 0, "", 675, kLogModeLog, behaviour.GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = QUARN_NEW(Coroutine, kMemMono)();
    if (coroutine == nullptr)
        return nullptr;
    // Flags, links and the handle all start at zero; the lines below set only what differs.
    std::memset(static_cast<void*>(coroutine), 0, sizeof(Coroutine));
    s_LiveRecords.fetch_add(1, std::memory_order_relaxed);
    coroutine->enumerator = enumerator;
    // The collector does not see pointers in native records, so the raw pointer alone would not
    // keep the enumerator alive. The pinned handle does, and it also fixes the address that
    // StopCoroutineByEnumerator compares.
    coroutine->enumeratorHandle = ManagedGCHandleNewPinned(enumerator);
    coroutine->method = method;
    coroutine->moveNext = moveNext;
    coroutine->getCurrent = getCurrent;
    coroutine->owner = &behaviour;
    coroutine->refCount = 1;
    LinkAtEnd(behaviour, coroutine);

    Coroutine::Run(coroutine);
    // If the first step ended in a wait, the count is 2 (the creator's and the wait's) and the
    // record lives on after the release. If the coroutine finished, it is 1, the release ends the
    // record and null is returned. The count is read first because the record may be gone
    // afterwards.
    const int32_t count = coroutine->refCount;
    Coroutine::Release(coroutine);
    return count >= 2 ? coroutine : nullptr;
}

Coroutine* StartCoroutineByName(MonoBehaviour& behaviour, const char* name, ManagedObject* argument)
{
    // The name is joined to a std::string below, which must not be given null.
    if (name == nullptr)
        name = "";
    if (!IsActiveBehaviourObject(behaviour))
    {
        const std::string message = std::string("Coroutine '") + name + "' couldn't be started because the the game object '" +
                                    behaviour.GetName() + "' is inactive!";
        DebugLog(message.c_str(), 0, "", 878, kLogModeError, behaviour.GetInstanceID());
        return nullptr;
    }
    ManagedMethod* method = behaviour.FindInstanceMethod(name);
    if (method == nullptr)
    {
        DebugLog((std::string("Coroutine '") + name + "' couldn't be started!").c_str(), 0, "", 885, kLogModeError,
                 behaviour.GetInstanceID());
        return nullptr;
    }
    return behaviour.CallMethodAndStartCoroutine(method, argument);
}

ManagedObject* StartCoroutineManaged(MonoBehaviour& behaviour, const char* name, ManagedObject* argument)
{
    return WrapCoroutine(StartCoroutineByName(behaviour, name, argument));
}

ManagedObject* StartCoroutineAuto(MonoBehaviour& behaviour, ManagedObject* enumerator)
{
    if (!IsActiveBehaviourObject(behaviour))
    {
        const std::string message =
            std::string("Coroutine couldn't be started because the the game object '") + behaviour.GetName() + "' is inactive!";
        DebugLog(message.c_str(), 0, "", 738, kLogModeError, behaviour.GetInstanceID());
        return nullptr;
    }
    // Null also comes back for a coroutine that finished in its first step; a script that yields
    // this null simply waits one frame.
    return WrapCoroutine(CreateCoroutine(behaviour, enumerator, nullptr));
}

ManagedObject* WrapCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    ManagedClass* klass = GetCoreManagedClasses().coroutine;
    if (klass == nullptr)
        return nullptr;
    ManagedObject* wrapper = ManagedObjectNew(klass);
    if (wrapper == nullptr)
        return nullptr;
    // Set only once the wrapper exists. After the early returns above the flag stays false, and
    // the last Release frees the record by itself.
    coroutine->heldByManaged = true;
    ManagedObjectSetNative(wrapper, coroutine);
    return wrapper;
}

void StopCoroutineByName(MonoBehaviour& behaviour, const char* name)
{
    if (name == nullptr)
        return;
    StopMatching(behaviour, [name](const Coroutine* coroutine) { return MethodNameIs(coroutine, name); });
}

// Matches by object identity: calling the same iterator method again makes a new enumerator, which
// does not stop the coroutine started from the first.
void StopCoroutineByEnumerator(MonoBehaviour& behaviour, ManagedObject* enumerator)
{
    if (enumerator == nullptr)
        return;
    StopMatching(behaviour, [enumerator](const Coroutine* coroutine) { return coroutine->enumerator == enumerator; });
}

// The record is compared by address with this behaviour's own coroutines, so one that belongs to
// another behaviour matches nothing.
void StopCoroutineRecord(MonoBehaviour& behaviour, Coroutine* record)
{
    if (record == nullptr)
        return;
    StopMatching(behaviour, [record](const Coroutine* coroutine) { return coroutine == record; });
}

void StopAllCoroutinesOf(MonoBehaviour& behaviour)
{
    if (behaviour.GetFirstCoroutine() == nullptr)
        return;
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(behaviour.GetInstanceID(), &ContinueCoroutine, nullptr, nullptr);
    // Stop unlinks its record, so the head changes on each turn and the loop ends. The head is
    // read afresh because Stop can free the record and, through its links, others.
    while (Coroutine* coroutine = behaviour.GetFirstCoroutine())
        Coroutine::Stop(coroutine);
}

void CoroutineReleaseFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    if (!Thread::CurrentThreadIsMainThread())
    {
        // A finalizer: the record belongs to the main thread.
        if (ReleaseFromManagedCall* call = QUARN_NEW(ReleaseFromManagedCall, kMemMessageLoop)(coroutine))
            GetMainThreadCallQueue().Enqueue(call);
        return;
    }
    // Release has already emptied the record and left it for the wrapper, so it is freed here. If
    // references remain, clearing the flag below leaves the freeing to the last Release; whichever
    // of the two comes second frees the record.
    if (coroutine->heldByManaged && coroutine->refCount == 0)
    {
        if (coroutine->inList)
            DebugLog("coroutine->IsInList()", 0, "", 159, kLogModeError, 0);
        FreeRecord(coroutine);
        return;
    }
    coroutine->heldByManaged = false;
}

// Counts the records linked to this behaviour; a finished one kept for its wrapper is no longer
// among them, although CountLiveCoroutineRecords includes it.
int CountCoroutines(const MonoBehaviour& behaviour)
{
    int count = 0;
    for (const Coroutine* coroutine = behaviour.GetFirstCoroutine(); coroutine != nullptr; coroutine = coroutine->next)
        ++count;
    return count;
}

int CountLiveCoroutineRecords()
{
    return s_LiveRecords.load(std::memory_order_relaxed);
}

void InstallCoroutineScheduler()
{
    SetCoroutineFunctions(&StartFromMethod, &StopAllCoroutinesOf);
}

void RemoveCoroutineScheduler()
{
    // Clears the functions only while this scheduler's are installed, so that a replacement set in
    // the meantime stays in place.
    if (GetCoroutineStartFunction() == &StartFromMethod)
        SetCoroutineFunctions(nullptr, nullptr);
}
