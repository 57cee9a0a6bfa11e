// Block source over a file: two slots filled through the asynchronous read
// manager, with the next run of blocks read ahead while the current one is
// processed. Serialized asset files are read in blocks of 7168 bytes and one
// FileCacherRead serves every object read from its file, one at a time.
//
// A slot holds a span of consecutive blocks read with one request. A span
// starts one block long; each time the reader moves on into the span read
// ahead for it (a sequential read) the next spans are twice as long, up to
// kMaxSpanBlocks, so that a file read from start to end asks the read thread
// once per span instead of once per block. A lock of a block neither slot
// holds (a jump) starts over at one block. The stream reader sees the same
// blocks either way: a lock reports exactly block b's bytes.
//
// A block whose read failed is reported as unavailable (null), which the
// stream reader treats as out of range: zeros and the corrupted-file
// message, never a parse of a stale buffer. A failed span longer than one
// block is read again as that block alone, so a block that is readable is
// never reported unavailable because a later block of its span was not.
#pragma once

#include <string>

#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/Loading/AsyncReadRequest.h"

class FileCacherRead : public CacheReaderBase
{
public:
    enum { kSerializedFileCacheSize = 7168 };
    // The longest span one request reads, in blocks.
    enum { kMaxSpanBlocks = 8 };

    FileCacherRead(const char* path, size_t cacheSize);
    ~FileCacherRead() override;

    bool DirectRead(void* destination, uint64_t position, uint64_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd) override;
    void UnlockCacheBlock(int32_t block) override;
    size_t GetCacheSize() const override { return m_CacheSize; }
    const char* GetPathName() const override { return m_Path.c_str(); }
    uint64_t GetSourceLength() const override { return m_FileSize; }

    // The first block a slot holds (-1 when empty) and how many it holds;
    // for tests of the read-ahead.
    int32_t GetSlotBlock(int slot) const { return m_Slots[slot].block; }
    int32_t GetSlotBlockCount(int slot) const { return m_Slots[slot].blockCount; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        // Bytes the buffer holds room for: a whole number of blocks.
        size_t capacity = 0;
        int32_t block = -1;
        int32_t blockCount = 0;
        bool locked = false;
        // Filled by read-ahead and not yet locked since.
        bool readAhead = false;

        bool Holds(int32_t b) const { return block >= 0 && b >= block && b - block < blockCount; }
    };

    void StartRead(int slot, int32_t block, int32_t blockCount);

    std::string m_Path;
    size_t m_CacheSize;
    uint64_t m_FileSize;
    // Blocks of the next span read.
    int32_t m_SpanBlocks = 1;
    Slot m_Slots[2];
    // One per slot, and one for direct reads.
    AsyncReadRequest m_Requests[3];
};
