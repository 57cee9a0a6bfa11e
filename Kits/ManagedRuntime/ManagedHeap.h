// The collected heap, over bdwgc. The collector is set up (with thread
// support) by the runtime's start before anything allocates. Rule for every
// managed reference: it lives in a managed object, on the stack of a thread
// attached to the runtime, in a registered static or behind a GC handle;
// anywhere else the collector cannot see it.
//
// Finalizers run on the thread named "GC Finalizer", never throw past the
// finalizer loop, and never free native records themselves: they post the
// release to the main thread (PostNativeRelease).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace mr
{
// The collector's marking threads, the initiating one included, unless the
// environment's GC_MARKERS says otherwise: the collecting thread marks alone
// (parallel marking shortens a pause on a large heap, but its helpers cost
// more processor time than they save on the heaps a game keeps).
constexpr unsigned kHeapMarkingThreads = 1;

// Sets the collector up with thread support and registers the calling
// thread. Idempotent; true once the collector runs.
bool HeapInitialize();
bool HeapIsInitialized();
// The marking threads the running collector uses, the initiating one
// included (1 before the collector is set up or when it marks alone).
unsigned HeapMarkingThreadCount();

// A new zero-filled instance without running a constructor. Abstract classes,
// interfaces, strings and arrays raise (they are made by their own
// operations); so does a heap that cannot give the memory.
ManagedObject* ObjectNew(ManagedClass* klass);
// ObjectNew, then the class's parameterless constructor (exceptions propagate).
ManagedObject* ObjectNewConstructed(ManagedClass* klass);
// Runs the class's parameterless constructor on the object.
void ObjectConstruct(ManagedObject* object);
// The same, catching an escaping exception into the out-slot (cleared first).
bool ObjectConstructCatch(ManagedObject* object, ManagedObject** exceptionOut);

// Boxing: a value class gives a new object with the value at byte 16; a
// reference class gives the object stored at value.
ManagedObject* ValueBox(ManagedClass* klass, const void* value);
inline void* ObjectUnbox(ManagedObject* boxed) { return reinterpret_cast<char*>(boxed) + kManagedBoxedValueOffset; }
// The unbox of compiled code: null raises NullReferenceException, an object
// that is no boxed value of the class (or of an enum over it) raises
// InvalidCastException.
void* ObjectUnboxChecked(ManagedObject* boxed, const ManagedClass* valueClass);

// Raw blocks of the heap for the runtime's own objects. Scanned blocks may
// hold references; pointer-free blocks are never looked into. Both zero-filled.
void* HeapAllocate(size_t size);
void* HeapAllocatePointerFree(size_t size);
// Scanned, never collected; freed explicitly. For runtime tables holding references.
void* HeapAllocateUncollectable(size_t size);
void HeapFreeUncollectable(void* block);

// A full collection.
void GCCollect();
// Runs a full collection and waits until the finalizers it made ready have run.
void GCCollectAndFinalize();
// Waits until every finalizer that is ready when called has run.
void GCWaitForPendingFinalizers();
size_t GCHeapSize();
size_t GCCollectionCount();
// Bytes allocated on the heap since the process started (tests measure what
// a loop allocates with it).
size_t GCTotalAllocatedBytes();

// Runs a full collection, then calls visit with every block the collector
// still holds that can hold references (reachable objects, class statics,
// uncollectable tables) and its size in bytes. The visit runs under the
// collector's lock, and no finalizer runs meanwhile: it must neither
// allocate on the managed heap nor take a lock that a thread allocating on
// it may hold.
void HeapForEachReachableBlock(void (*visit)(const void* block, size_t bytes, void* userData), void* userData);

// A static slot holding a managed reference, outside managed objects and
// class statics: the collector scans it and the reachability walk starts
// from it. Registration lasts for the process.
void RegisterStaticRoot(ManagedObject** slot);

// Posts the release of a native record owned by a managed object to the main
// thread (the finalizer side of engine records).
typedef void (*NativeReleaseFunction)(void* record);
void PostNativeRelease(NativeReleaseFunction release, void* record);

// While one lives, no finalizer pass runs: it waits for the pass in
// progress to end, and the finalizer thread starts the next one only once
// every hold has gone. A tear-down of what finalizers read (class tables,
// log handlers) holds the passes off, outside every other lock of the
// engine. Holds nest; a finalizer's own hold does nothing (its pass already
// runs), and GCWaitForPendingFinalizers on a thread that holds the passes
// returns at once.
class FinalizerPassesHeld
{
public:
    FinalizerPassesHeld();
    ~FinalizerPassesHeld();
    FinalizerPassesHeld(const FinalizerPassesHeld&) = delete;
    FinalizerPassesHeld& operator=(const FinalizerPassesHeld&) = delete;

private:
    bool m_Taken;
};

// The finalizer thread, started and stopped by the runtime's start and shutdown.
bool StartFinalizerThread();
void StopFinalizerThread();

// AddressSanitizer builds: runs a full collection and copies what every block
// the collector still holds (reachable objects and uncollectable tables)
// contains into one native block the leak checker reaches, so that native
// records reached only through managed memory are not reported as leaks,
// while native memory that nothing reaches still is. The copy is taken at the
// call (a later call replaces it). Called once at process end (the runtime's
// clean-up); does nothing in other builds.
void HeapRegisterWithLeakChecker();
}
