// How the memory manager creates the temporary allocators without depending
// on their headers: the per-thread temporary allocator (TempAlloc), each
// thread's stack, and the job-temporary linear allocator (TempJobAlloc).
//
// The temporary-allocator code defines these functions (in TLSAllocator.cpp
// or beside it). MemoryManager.cpp calls them once
// Runtime/Core/Memory/TLSAllocator.h exists; until then TempAlloc requests
// fall through to TempOverflow's allocator and TempJobAlloc is served by the
// default heap.
#pragma once

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>

class BaseAllocator;

// Constructs the process-wide per-thread temporary allocator in storage
// (storageSize bytes, 64-byte aligned) and returns it, or null when it does
// not fit. The manager destroys it by calling its virtual destructor in place.
// Its IsReady() must answer whether the calling thread has a stack attached.
BaseAllocator* CreateThreadTemporaryAllocator(void* storage, size_t storageSize, const char* name);

// Constructs the job-temporary linear allocator in storage, as above.
BaseAllocator* CreateJobTemporaryAllocator(void* storage, size_t storageSize, const char* name, size_t blockSize, int maxBlockCount);

// Creates one thread's stack allocator, its record allocated under kMemManager.
// The manager hands it at once to the per-thread allocator's AttachThread,
// which owns it from then on (and destroys it in DetachThread).
BaseAllocator* CreateThreadStackAllocator(const char* name, size_t stackSize, MemoryLabel overflowLabel);
