// The kit's allocator: the callbacks Memory_Initialize installed, or the C
// library's aligned heap. Callbacks may only change while no system exists,
// so every block is freed by the allocator that made it.

#include <cstdlib>
#include <cstring>

#include "Kits/Audio/AudioKitPrivate.h"

namespace
{
// Routes each allocation, by its memory type, either to the installed callbacks or to a heap whose
// blocks carry a 16-byte header. The route is worked out afresh on every call and is not stored in
// the block, so a block must be reallocated and freed with a type that routes as it did when
// allocated. The callbacks and the mask are plain globals that stay fixed while the system count
// is above zero; the count and the debug level are atomic.
const size_t kKitAlignment = 16;

FMOD_MEMORY_ALLOCCALLBACK gKitAlloc = nullptr;
FMOD_MEMORY_REALLOCCALLBACK gKitRealloc = nullptr;
FMOD_MEMORY_FREECALLBACK gKitFree = nullptr;
FMOD_MEMORY_TYPE gKitTypeMask = FMOD_MEMORY_ALL;
std::atomic<int> gKitSystems{0};
std::atomic<unsigned int> gKitDebugLevel{FMOD_DEBUG_LEVEL_NONE};

bool UsesCallbacks(FMOD_MEMORY_TYPE type)
{
    if (gKitAlloc == nullptr)
        return false;
    // Normal memory goes to the callbacks whenever the mask is nonzero, even if it shares no bit
    // with the mask.
    return gKitTypeMask == FMOD_MEMORY_ALL || (type & gKitTypeMask) != 0 ||
           (type == FMOD_MEMORY_NORMAL && gKitTypeMask != 0);
}

// The heap's blocks keep their size in front of them so that a
// reallocation can copy.
struct HeapHeader
{
    size_t size;
    size_t pad;
};
static_assert(sizeof(HeapHeader) == kKitAlignment, "heap header keeps 16-byte alignment");

void* HeapAllocate(size_t size)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so header plus payload is
    // rounded up to 16: a size of 1 gives 32 bytes, 16 also 32, and 17 gives 48.
    void* block = std::aligned_alloc(kKitAlignment, (sizeof(HeapHeader) + size + kKitAlignment - 1) &
                                                        ~(kKitAlignment - 1));
    if (block == nullptr)
        return nullptr;
    static_cast<HeapHeader*>(block)->size = size;
    return static_cast<char*>(block) + sizeof(HeapHeader);
}

void HeapFree(void* ptr)
{
    if (ptr != nullptr)
        std::free(static_cast<char*>(ptr) - sizeof(HeapHeader));
}
}  // namespace

namespace audiokit
{
void* Allocate(size_t size, FMOD_MEMORY_TYPE type, const char* source)
{
    if (size == 0)
        size = 1;
    // The callbacks take an unsigned int, so a larger size would be cut short by the cast below;
    // the heap route keeps the same limit.
    if (size > 0xFFFFFFFFu)
        return nullptr;
    if (UsesCallbacks(type))
        return gKitAlloc(static_cast<unsigned int>(size), type, source);
    return HeapAllocate(size);
}

void* Reallocate(void* ptr, size_t size, FMOD_MEMORY_TYPE type, const char* source)
{
    if (ptr == nullptr)
        return Allocate(size, type, source);
    // A size of zero must not reach a realloc callback, where it could be taken as a request to
    // free.
    if (size == 0)
        size = 1;
    if (size > 0xFFFFFFFFu)
        return nullptr;
    if (UsesCallbacks(type))
        return gKitRealloc(ptr, static_cast<unsigned int>(size), type, source);
    void* grown = HeapAllocate(size);
    // On failure the old block is untouched and still belongs to the caller.
    if (grown == nullptr)
        return nullptr;
    const size_t old = reinterpret_cast<HeapHeader*>(static_cast<char*>(ptr) - sizeof(HeapHeader))->size;
    // Copies the smaller of the two sizes: shrinking 100 bytes to 40 copies 40, growing 40 to 100
    // copies 40 and leaves the rest uninitialized.
    std::memcpy(grown, ptr, old < size ? old : size);
    HeapFree(ptr);
    return grown;
}

void Free(void* ptr, FMOD_MEMORY_TYPE type, const char* source)
{
    if (ptr == nullptr)
        return;
    if (UsesCallbacks(type))
        gKitFree(ptr, type, source);
    else
        HeapFree(ptr);
}

// Grows to exactly the count asked for and never shrinks. The old samples are not carried over, so
// pointers into the buffer and its contents are lost on growth; on failure both remain.
bool SampleBuffer::Reserve(size_t floats)
{
    if (floats <= capacity)
        return true;
    float* grown = static_cast<float*>(Allocate(floats * sizeof(float), FMOD_MEMORY_DSP_OUTPUTBUFFER, __FILE__));
    if (grown == nullptr)
        return false;
    Free(data, FMOD_MEMORY_DSP_OUTPUTBUFFER, __FILE__);
    data = grown;
    capacity = floats;
    return true;
}

void NoteSystemCreated() { gKitSystems.fetch_add(1); }
void NoteSystemReleased() { gKitSystems.fetch_sub(1); }
// Relaxed order is enough because the level stands alone and publishes no other data.
FMOD_DEBUGLEVEL DebugLevel() { return gKitDebugLevel.load(std::memory_order_relaxed); }
}  // namespace audiokit

namespace FMOD
{
FMOD_RESULT Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc,
                              FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree,
                              FMOD_MEMORY_TYPE memtypeflags)
{
    AUDIOKIT_CALL("Memory_Initialize");
    if (gKitSystems.load() != 0)
        return FMOD_ERR_INITIALIZED;
    if (poolmem != nullptr || poollen != 0)
        return FMOD_ERR_UNSUPPORTED;
    // The three callbacks come as a set, since a block from one allocator cannot go to another's
    // free; three nulls go back to the heap.
    const bool none = useralloc == nullptr && userrealloc == nullptr && userfree == nullptr;
    const bool all = useralloc != nullptr && userrealloc != nullptr && userfree != nullptr;
    if (!none && !all)
        return FMOD_ERR_INVALID_PARAM;
    gKitAlloc = useralloc;
    gKitRealloc = userrealloc;
    gKitFree = userfree;
    gKitTypeMask = memtypeflags;
    return FMOD_OK;
}

FMOD_RESULT Debug_SetLevel(FMOD_DEBUGLEVEL level)
{
    AUDIOKIT_CALL("Debug_SetLevel");
    gKitDebugLevel.store(level);
    return FMOD_OK;
}

FMOD_RESULT Debug_GetLevel(FMOD_DEBUGLEVEL* level)
{
    if (level == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *level = gKitDebugLevel.load();
    return FMOD_OK;
}
}  // namespace FMOD
