// Two-level segregated fit allocator over one caller-supplied pool.
//
// Free blocks are kept in size classes: a first level by power of two and a
// second level of 32 linear subdivisions, with a bitmap per level, so that
// allocation and free are O(1). The control structure sits at the start of
// the memory handed to tlsf_create_with_pool; the rest is the pool. Block
// payloads are 16-byte aligned; every block carries a 16-byte header (the
// previous physical block and the size with two flag bits).
//
// The functions are not thread-safe; the owner serialises access.
#pragma once

#include <cstddef>

typedef void* tlsf_t;
typedef void* pool_t;

// Creates the allocator in the first bytes of mem and makes the rest one free
// block. Null when bytes is too small or not representable.
tlsf_t tlsf_create_with_pool(void* mem, size_t bytes);
// Nothing to release: the memory belongs to the caller.
void tlsf_destroy(tlsf_t tlsf);
pool_t tlsf_get_pool(tlsf_t tlsf);

void* tlsf_malloc(tlsf_t tlsf, size_t bytes);
// alignment must be a power of two.
void* tlsf_memalign(tlsf_t tlsf, size_t alignment, size_t bytes);
// Grows or shrinks in place when it can, else moves within the pool. Null
// (old block untouched) when no room; size 0 frees and gives null.
void* tlsf_realloc_aligned(tlsf_t tlsf, void* ptr, size_t alignment, size_t bytes);
void tlsf_free(tlsf_t tlsf, void* ptr);

// Usable bytes of an allocated block (at least the requested size).
size_t tlsf_block_size(const void* ptr);

// Consistency of the free lists and bitmaps; returns the number of faults (0 = sound).
int tlsf_check(tlsf_t tlsf);
// Consistency of the physical block chain of a pool; returns the number of faults.
int tlsf_check_pool(pool_t pool);

typedef void (*tlsf_walker)(void* ptr, size_t size, int used, void* user);
// Calls walker for every block of the pool in address order.
void tlsf_walk_pool(pool_t pool, tlsf_walker walker, void* user);

// Bytes of the control structure at the start of the memory.
size_t tlsf_size();
// Bytes of headers a pool costs beyond the control structure.
size_t tlsf_pool_overhead();
// Per-allocation header bytes.
size_t tlsf_alloc_overhead();
// Largest block size representable.
size_t tlsf_block_size_max();
