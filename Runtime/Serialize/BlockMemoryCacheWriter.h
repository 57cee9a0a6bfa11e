// Block sink over a list of 256-byte memory blocks: the stream of an object
// clone. Unlike MemoryCacheWriter nothing is ever moved while writing, and the
// blocks are read back in place through MemoryCacherReadBlocks:
//
//   BlockMemoryCacheWriter sink(kMemTempAlloc);
//   ... write through a CachedStreamWriter on sink, complete it ...
//   MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetFinalSize(), sink.GetCacheSize());
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    enum
    {
        kCacheSize = 256,
        kBlockAlignment = 16,
        kInitialBlockCapacity = 256,
    };

    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Keeps the blocks that hold size bytes (and the one after a full last
    // block, where the writer's cursor stopped) and frees the rest.
    bool CompleteWriting(size_t size) override;
    // Allocates blocks 0 to block as needed; a block that cannot be
    // allocated is reported as null, null.
    void LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd) override;
    void UnlockCacheBlock(int32_t block) override;
    size_t GetCacheSize() const override { return kCacheSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    // The size given to CompleteWriting (0 before).
    uint64_t GetSourceLength() const override { return m_FinalSize; }

    uint8_t* const* GetBlocks() const { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int32_t GetFinalSize() const { return static_cast<int32_t>(m_FinalSize); }
    int32_t GetLockedBlockCount() const { return m_LockCount; }

private:
    void FreeBlocksFrom(size_t first);

    size_t m_FinalSize;
    int32_t m_LockCount;
    MemoryLabel m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};
