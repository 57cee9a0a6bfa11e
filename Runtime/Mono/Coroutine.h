// Coroutines: a managed enumerator that a script component steps once per
// wait. Each step calls the enumerator's MoveNext; the object it then yields
// (its Current) decides when the next step runs:
//
//   null or any other object   the next frame's first dynamic pass (flags 10)
//   WaitForSeconds             the first dynamic pass once the seconds passed,
//                              never in the frame of the yield (flags 10)
//   WaitForFixedUpdate         the pass after the next fixed step (flags 1)
//   WaitForEndOfFrame          the end-of-frame pass (flags 32, delay -1)
//   an enumerator              a nested coroutine; this one resumes within
//                              the nested one's last step
//   a Coroutine                resumes when that one finishes (at once when
//                              it already has)
//   an AsyncOperation          resumes when the operation completes
//
// One native record per running coroutine, in its owner's list, counted by
// everything that may resume it (the creator, each pending delayed call, a
// coroutine it waits for, an asynchronous operation, a step in progress) and
// optionally held by the managed Coroutine object scripts receive. Resumption
// goes through the delayed-call manager with ContinueCoroutine.
//
// The scheduler reaches script components through the coroutine pair of
// ScriptComponentHosts.h; InstallCoroutineScheduler installs it (the script
// component class does at its start-up).
//
// Main thread only, except CoroutineReleaseFromManaged, which a finalizer
// may call: off the main thread it posts the release to the main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class AsyncOperation;
class MonoBehaviour;
class Object;
struct ManagedMethod;
struct ManagedObject;

struct Coroutine
{
    // The owner's list of running coroutines.
    Coroutine* previous;
    Coroutine* next;
    ManagedObject* enumerator;
    // Pinned, held while the record lives.
    uint32_t enumeratorHandle;
    // Null when started from an enumerator.
    ManagedMethod* method;
    ManagedMethod* moveNext;
    ManagedMethod* getCurrent;
    // Cleared when the coroutine is stopped.
    MonoBehaviour* owner;
    int32_t refCount;
    bool heldByManaged;
    bool done;
    bool inList;
    // The coroutine waiting for this one (at most one).
    Coroutine* continuation;
    // The coroutine this one waits for.
    Coroutine* waitingFor;
    // Retained while this one waits for it.
    AsyncOperation* asyncOperation;
    // Waiting for a download (WWW::CallWhenDone on the owner).
    bool waitingForDownload;

    // Adds the step's reference, steps once and schedules the next step.
    // 0: the record was released during the step (it is gone; the caller
    // must not release it); 1 otherwise.
    static int Run(Coroutine* coroutine);
    static void Release(Coroutine* coroutine);
    static void Stop(Coroutine* coroutine);
    static void AddRef(Coroutine* coroutine) { ++coroutine->refCount; }
};

// The callback of every resumption: runs the record's next step when the
// object is its owner; otherwise logs "Coroutine continue failure" and
// answers 1.
int ContinueCoroutine(Object* object, void* userData);

// Creates the record of an enumerator, runs its first step now and returns
// the record while it keeps running; null when it finished at once or could
// not start ("Coroutine '%s' couldn't be started!" without MoveNext or
// get_Current).
Coroutine* CreateCoroutine(MonoBehaviour& behaviour, ManagedObject* enumerator, ManagedMethod* method);

// Starting: by method name with an optional argument (the record), and its
// managed form (a managed Coroutine, or null); from an enumerator (managed
// form). An inactive game object refuses with its message and null.
Coroutine* StartCoroutineByName(MonoBehaviour& behaviour, const char* name, ManagedObject* argument);
ManagedObject* StartCoroutineManaged(MonoBehaviour& behaviour, const char* name, ManagedObject* argument);
ManagedObject* StartCoroutineAuto(MonoBehaviour& behaviour, ManagedObject* enumerator);
// A managed Coroutine pointing at the record (held by it from now on); null
// for null.
ManagedObject* WrapCoroutine(Coroutine* coroutine);

// Stopping: cancels the behaviour's pending steps of every matching
// coroutine, then stops the first matching one of its list. Null does
// nothing.
void StopCoroutineByName(MonoBehaviour& behaviour, const char* name);
void StopCoroutineByEnumerator(MonoBehaviour& behaviour, ManagedObject* enumerator);
void StopCoroutineRecord(MonoBehaviour& behaviour, Coroutine* coroutine);
// Cancels every pending step and stops every coroutine of the behaviour.
void StopAllCoroutinesOf(MonoBehaviour& behaviour);

// The managed Coroutine object lets go of its record.
void CoroutineReleaseFromManaged(Coroutine* coroutine);

// The number of coroutines in the behaviour's list.
int CountCoroutines(const MonoBehaviour& behaviour);
// The number of coroutine records alive, in any list or none (held by a
// managed Coroutine, by a pending step or by a wait), for leak checks.
int CountLiveCoroutineRecords();

// Installs the scheduler as the script components' coroutine pair; the
// removal clears the pair when it is still the scheduler's.
void InstallCoroutineScheduler();
void RemoveCoroutineScheduler();
