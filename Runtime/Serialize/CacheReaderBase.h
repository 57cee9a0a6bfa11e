// Block sources and sinks of the cached streams. A CachedStreamReader sees
// its stream as fixed-size blocks that a CacheReaderBase makes available one
// at a time; a CachedStreamWriter fills blocks that a CacheWriterBase
// supplies. The virtual order is fixed (slot order matters to tools that
// inspect objects); do not reorder.
#pragma once

#include <cstddef>
#include <cstdint>

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}

    // Copies bytes without going through the blocks. False when the bytes
    // could not be delivered (the destination is then undefined).
    virtual bool DirectRead(void* destination, uint64_t position, uint64_t size) = 0;
    // Makes block `block` available as [*outBegin, *outEnd). A block whose
    // bytes could not be obtained is reported as null, null.
    virtual void LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd) = 0;
    virtual void UnlockCacheBlock(int32_t block) = 0;
    // The block size in bytes.
    virtual size_t GetCacheSize() const = 0;
    // Names the source in messages.
    virtual const char* GetPathName() const = 0;
    // Total length of the source in bytes.
    virtual uint64_t GetSourceLength() const = 0;
    // The whole source when it is one memory range; others log and give null.
    virtual uint8_t* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}

    // Called once with the final byte count.
    virtual bool CompleteWriting(size_t size) = 0;
    // Every sink answers 0.
    virtual int32_t GetPendingWriteCount() const { return 0; }
    virtual void LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd) = 0;
    virtual void UnlockCacheBlock(int32_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual const char* GetPathName() const = 0;
    // Bytes held so far.
    virtual uint64_t GetSourceLength() const = 0;
    virtual uint8_t* GetAddressOfMemory();
};
