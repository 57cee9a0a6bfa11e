// Objects made in batches: a run that makes many objects of one class (the
// load of a file) takes their memory from one block per class instead of one
// allocation each.
//
// Each object still goes alone and in any order: its slot's offset from the
// start of its block is kept in the object (Object::GetBatchSlotOffset), its
// free gives the slot back, and the last slot given back frees the block
// under the objects' label. The block counts under that label for as long as
// it lives, so a label's figures hold the block whole while any of its
// objects lives. Slots may be given back from any thread; handing them out
// is for the one thread that owns the allocator.
//
// Under AddressSanitizer a slot that is not handed out (not yet, or given
// back) is poisoned, so that a use after an object's free is reported; with
// the debug allocator in use every object is made alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"

struct ClassRecord;

class ObjectBatchAllocator
{
public:
    enum : uint32_t
    {
        // A block is at most this large (header included), so that one
        // object that outlives its file's others holds little memory, and a
        // block stays below the sizes the C library maps page by page.
        kMaxBlockBytes = 64 * 1024,
        // Fewer expected objects of a class than this are made alone.
        kMinBatchCount = 4,
    };

    ObjectBatchAllocator();
    // Release.
    ~ObjectBatchAllocator();

    ObjectBatchAllocator(const ObjectBatchAllocator&) = delete;
    ObjectBatchAllocator& operator=(const ObjectBatchAllocator&) = delete;

    // The run will make count more objects of the class: the blocks made
    // for it from here on hold that many slots between them.
    void Expect(int32_t classID, uint32_t count);

    // Makes an object of the record's class in a slot and returns it; null
    // when the object must be made alone: the class has no placement
    // factory, the run expects no more objects of it, a block of it holds
    // objects of another label, or no block could be had. Nothing changes
    // then.
    Object* Produce(const ClassRecord& record, MemoryLabel label, ObjectCreationMode mode);

    // Gives up every block's unused slots and forgets the expected counts;
    // a block none of whose objects lives any more is freed now. The
    // allocator can serve another run afterwards.
    void Release();

    // Gives an object's slot back: start is the object's most derived part,
    // offset its batch slot offset (not 0). Any thread.
    static void FreeSlot(void* start, uint32_t offset);

    // Blocks made and not yet freed, in this process (tests).
    static int64_t GetLiveBlockCount();

private:
    struct Block;
    struct ClassBatch
    {
        int32_t classID;
        // Objects expected beyond the slots of the current block.
        uint32_t remaining;
        Block* block;
        // Slots of the current block handed out, and its slot count.
        uint32_t used;
        uint32_t capacity;
    };

    ClassBatch* FindBatch(int32_t classID);
    // Gives up the batch's block: its unused slots and the allocator's hold.
    static void LetGo(ClassBatch& batch);
    static void FreeBlock(Block* block);
    bool StartBlock(ClassBatch& batch, const ClassRecord& record, MemoryLabel label);

    dynamic_array<ClassBatch> m_Batches;
    size_t m_LastBatch = 0;
};
