// Block source over a file: two block slots filled through the asynchronous
// read manager, with the next block read ahead while the current one is
// processed. Serialized asset files are read in blocks of 7168 bytes and one
// FileCacherRead serves every object read from its file, one at a time.
//
// A block whose read failed is reported as unavailable (null), which the
// stream reader treats as out of range: zeros and the corrupted-file
// message, never a parse of a stale buffer.
#pragma once

#include <string>

#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/Loading/AsyncReadRequest.h"

class FileCacherRead : public CacheReaderBase
{
public:
    enum { kSerializedFileCacheSize = 7168 };

    FileCacherRead(const char* path, size_t cacheSize);
    ~FileCacherRead() override;

    bool DirectRead(void* destination, uint64_t position, uint64_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd) override;
    void UnlockCacheBlock(int32_t block) override;
    size_t GetCacheSize() const override { return m_CacheSize; }
    const char* GetPathName() const override { return m_Path.c_str(); }
    uint64_t GetSourceLength() const override { return m_FileSize; }

    // The block a slot holds (-1 when empty); for tests of the read-ahead.
    int32_t GetSlotBlock(int slot) const { return m_Slots[slot].block; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int32_t block = -1;
        bool locked = false;
    };

    void StartRead(int slot, int32_t block);

    std::string m_Path;
    size_t m_CacheSize;
    uint64_t m_FileSize;
    Slot m_Slots[2];
    // One per slot, and one for direct reads.
    AsyncReadRequest m_Requests[3];
};
