// Block sources over memory: MemoryCacheReader over one byte array (blocks of
// 256 bytes; in-memory copies) and MemoryCacherReadBlocks over a list of
// equally sized memory blocks (object cloning).
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class MemoryCacheReader : public CacheReaderBase
{
public:
    enum { kCacheSize = 256 };

    // The bytes must stay unchanged while the reader lives.
    explicit MemoryCacheReader(const dynamic_array<uint8_t>& data);
    MemoryCacheReader(const void* data, size_t size);
    ~MemoryCacheReader() override;

    bool DirectRead(void* destination, uint64_t position, uint64_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd) override;
    void UnlockCacheBlock(int32_t block) override;
    size_t GetCacheSize() const override { return kCacheSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    uint64_t GetSourceLength() const override { return m_Size; }
    uint8_t* GetAddressOfMemory() override { return const_cast<uint8_t*>(m_Data); }

    int32_t GetLockedBlockCount() const { return m_LockCount; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    int32_t m_LockCount;
};

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    // blocks[i] holds bytes [i * blockSize, (i + 1) * blockSize) of a stream
    // of totalSize bytes; the array of pointers must outlive the reader.
    MemoryCacherReadBlocks(uint8_t* const* blocks, int32_t totalSize, size_t blockSize);

    bool DirectRead(void* destination, uint64_t position, uint64_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd) override;
    void UnlockCacheBlock(int32_t block) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "none"; }
    uint64_t GetSourceLength() const override { return static_cast<uint64_t>(m_TotalSize); }
    uint8_t* GetAddressOfMemory() override { return m_Blocks[0]; }

private:
    uint8_t* const* m_Blocks;
    int32_t m_TotalSize;
    size_t m_BlockSize;
};
