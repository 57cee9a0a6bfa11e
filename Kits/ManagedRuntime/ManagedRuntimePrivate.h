// Internals shared by the runtime's source files; nothing outside
// Kits/ManagedRuntime includes this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"

class Mutex;

struct ManagedImagePrivate;

struct ManagedImage
{
    char* fileName;
    ManagedImagePrivate* impl;
};

namespace mr
{
// Guards images, class creation and array classes.
Mutex& RegistryMutex();

// Zero-filled runtime bookkeeping under the runtime's memory label; never
// holds managed references.
void* RuntimeAllocate(size_t size);
void RuntimeFree(void* block);
char* RuntimeStringCopy(const char* text);

// A new class record in scanned, never-collected memory, zero-filled.
ManagedClass* ClassRecordNew();
void ClassRecordFree(ManagedClass* klass);

// Image registry.
ManagedImage* ImageCreateLocked(const char* fileName);
// Nested classes and generic instances are listed but not found by name.
void ImageAddClassLocked(ManagedImage* image, ManagedClass* klass, bool findableByName);
void ImageRemoveClassesFromLocked(ManagedImage* image, int firstIndex);
void ImageDestroyLocked(ManagedImage* image);

// The class of System.Object etc. once the core library is loaded.
ManagedClass* CoreObjectClass();
ManagedClass* CoreStringClass();

// Collector state needed across files.
bool HeapRegisterCurrentThread(bool* registeredNow);
void HeapUnregisterCurrentThread();

// Called by the finalizer loop with every finalizable object.
void RunFinalizer(ManagedObject* object);

// Every call into the collector that may take its lock is made inside a
// CollectorCall. In ThreadSanitizer builds the calls take turns through a
// gate: a collection stops the world with signals, and ThreadSanitizer holds
// a signal back from a thread blocked on a plain mutex (as the collector's
// own lock is) until the mutex is its, which never happens while the
// collecting thread holds it and waits for every thread to answer. A thread
// waiting at the gate waits on a semaphore, where signals are delivered, and
// no thread ever waits on the collector's lock. Calls nest on one thread.
// The gate adds no ordering ThreadSanitizer could take for synchronization
// between the calling threads. Elsewhere a CollectorCall is nothing.
#if defined(__SANITIZE_THREAD__)
#define QUARN_COLLECTOR_GATE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUARN_COLLECTOR_GATE 1
#endif
#endif

class CollectorCall
{
public:
#if QUARN_COLLECTOR_GATE
    CollectorCall();
    ~CollectorCall();
#else
    CollectorCall() {}
#endif
    CollectorCall(const CollectorCall&) = delete;
    CollectorCall& operator=(const CollectorCall&) = delete;
};

// Lets the calling thread's gate go while it lives: the finalizer loop runs
// each finalizer outside the collector's lock, and a finalizer allocates and
// waits like any other code.
class CollectorCallPaused
{
public:
#if QUARN_COLLECTOR_GATE
    CollectorCallPaused();
    ~CollectorCallPaused();

private:
    int m_Depth;
#else
    CollectorCallPaused() {}
#endif
public:
    CollectorCallPaused(const CollectorCallPaused&) = delete;
    CollectorCallPaused& operator=(const CollectorCallPaused&) = delete;
};
}

namespace mr
{
// Every slot registered with RegisterStaticRoot, for the reachability walk.
void ForEachStaticRoot(void (*visit)(ManagedObject** slot, void* userData), void* userData);
// The OutOfMemoryException made at start, raised when the heap is exhausted.
void SetPreallocatedOutOfMemory(ManagedObject* exception);
ManagedObject* PreallocatedOutOfMemory();
// An instance of the class and size, or null when the heap is exhausted.
ManagedObject* TryAllocateInstance(ManagedClass* klass, size_t size);
}

namespace mr
{
// Loaded images in load order; null past the last.
ManagedImage* ImageAt(int index);
}

// Reflection records of one class, built after the layouts of its image.
struct ManagedInterfaceImplementation
{
    ManagedMethod* interfaceMethod;
    ManagedMethod* implementation;
};

struct ManagedClassMembers
{
    ManagedField* fields;
    uint32_t fieldCount;
    ManagedMethod** methods;
    uint32_t methodCount;
    ManagedClass** nested;
    uint32_t nestedCount;
    uint32_t nestedCapacity;
    const mr::AttributeDefinition* customAttributes;
    ManagedInterfaceImplementation* implementations;
    uint32_t implementationCount;
    // Closed instances of a generic definition (registered and made on request).
    ManagedClass** instances;
    uint32_t instanceCount;
    uint32_t instanceCapacity;
};

#include <vector>

namespace mr
{
// Second pass of an image build: function tables, fields, methods, interface
// implementations, nesting and generic links of the created classes. False,
// with the reason logged, when a registration cannot be completed.
bool BuildClassMembers(ManagedImage* image, std::vector<ManagedClass*>& created);
// Frees what BuildClassMembers made for a class of a refused image.
void FreeClassMembers(ManagedClass* klass);
// Entry points of every method record, for stack traces; a record of a
// refused image leaves the table before it is freed.
void RegisterMethodEntryPoint(ManagedMethod* method);
void UnregisterMethodEntryPoint(ManagedMethod* method);
}
