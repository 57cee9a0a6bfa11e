// Internals shared by the runtime's source files; nothing outside
// Kits/ManagedRuntime includes this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kits/ManagedRuntime/ManagedClass.h"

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
void ImageAddClassLocked(ManagedImage* image, ManagedClass* klass);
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
