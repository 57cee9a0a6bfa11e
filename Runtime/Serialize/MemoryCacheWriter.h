// Block sink over one growable byte array, in blocks of 256 bytes. The
// array is the caller's; completing trims it to the bytes written.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class MemoryCacheWriter : public CacheWriterBase
{
public:
    enum { kCacheSize = 256 };

    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data);
    ~MemoryCacheWriter() override;

    bool CompleteWriting(size_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd) override;
    void UnlockCacheBlock(int32_t block) override;
    size_t GetCacheSize() const override { return kCacheSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    uint64_t GetSourceLength() const override { return m_Data.size(); }

    int32_t GetLockedBlockCount() const { return m_LockCount; }

private:
    dynamic_array<uint8_t>& m_Data;
    int32_t m_LockCount;
};
