#include "Runtime/Serialize/Loading/FileCacherRead.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"

namespace
{
// The local file system's absolute form of a path, and the size of the file
// (0 when it cannot be found).
std::string ResolveAbsolutePath(const char* path)
{
    // Paths of the file system's own handlers ("archive:/" for the files of
    // loaded bundles, "mem:/") are names, not device paths.
    if (std::strstr(path, ":/") != nullptr)
        return path;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return path;
    return absolute.lexically_normal().string();
}

uint64_t QueryFileSize(const std::string& path)
{
    // Through the file system when there is one: the files of the player
    // data archive exist only there.
    if (GetFileSystemPointer() != nullptr)
    {
        FileEntry entry(path.c_str());
        if (entry.IsBound() && entry.Exists())
            return entry.Size();
    }
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<uint64_t>(size);
}
}  // namespace

FileCacherRead::FileCacherRead(const char* path, size_t cacheSize)
    : m_Path(ResolveAbsolutePath(path)), m_CacheSize(cacheSize), m_FileSize(QueryFileSize(m_Path))
{
    for (Slot& slot : m_Slots)
    {
        slot.buffer = static_cast<uint8_t*>(
            MallocLabeled(m_CacheSize, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
        slot.capacity = slot.buffer != nullptr ? m_CacheSize : 0;
    }
    for (AsyncReadRequest& request : m_Requests)
        request.path = m_Path;
}

FileCacherRead::~FileCacherRead()
{
    WaitForAsyncRead(m_Requests[0]);
    WaitForAsyncRead(m_Requests[1]);
    for (Slot& slot : m_Slots)
        FreeLabeled(slot.buffer, kMemFile);
    CloseAsyncReadFile(m_Path.c_str());
}

void FileCacherRead::StartRead(int slotIndex, int32_t block, int32_t blockCount)
{
    Slot& slot = m_Slots[slotIndex];
    AsyncReadRequest& request = m_Requests[slotIndex];
    const uint64_t offset = static_cast<uint64_t>(block) * m_CacheSize;
    slot.block = block;
    slot.blockCount = 1;
    request.position = offset;
    if (offset >= m_FileSize)
    {
        // Nothing of the file lies there: an empty block, no read.
        request.buffer = slot.buffer;
        request.size = 0;
        request.status.store(AsyncReadRequest::kStatusDone, std::memory_order_release);
        return;
    }
    // A span ends with the file.
    const uint64_t blocksLeft = (m_FileSize - offset + m_CacheSize - 1) / m_CacheSize;
    uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(std::max(blockCount, 1)), blocksLeft);
    if (count * m_CacheSize > slot.capacity)
    {
        // Only an unlocked slot gets a new buffer: a cursor may still read
        // the old one.
        if (!slot.locked)
        {
            uint8_t* grown = static_cast<uint8_t*>(MallocLabeled(static_cast<size_t>(count * m_CacheSize), 16, kMemFile,
                                                                 kAllocateOptionNone, __FILE__, __LINE__));
            if (grown != nullptr)
            {
                FreeLabeled(slot.buffer, kMemFile);
                slot.buffer = grown;
                slot.capacity = static_cast<size_t>(count * m_CacheSize);
            }
        }
        count = std::max<uint64_t>(std::min<uint64_t>(count, slot.capacity / m_CacheSize), 1);
    }
    request.buffer = slot.buffer;
    if (slot.buffer == nullptr)
    {
        request.size = 0;
        request.status.store(AsyncReadRequest::kStatusFailed, std::memory_order_release);
        return;
    }
    slot.blockCount = static_cast<int32_t>(count);
    request.size = std::min<uint64_t>(count * m_CacheSize, m_FileSize - offset);
    request.kind = AsyncReadRequest::kKindRead;
    RequestAsyncRead(request);
}

void FileCacherRead::LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd)
{
    int chosen = -1;
    for (int i = 0; i < 2; ++i)
    {
        if (m_Slots[i].Holds(block))
            chosen = i;
    }
    if (chosen < 0)
    {
        // A jump: the next spans start short again.
        m_SpanBlocks = 1;
        const bool firstBusy = m_Requests[0].IsInProgress();
        const bool secondBusy = m_Requests[1].IsInProgress();
        // A slot without a read in flight, the second when both qualify,
        // unless only the first is free of a cursor's lock.
        const bool preferFirst = m_Slots[1].locked && !m_Slots[0].locked;
        if (!secondBusy && (firstBusy || !preferFirst))
            chosen = 1;
        else if (!firstBusy)
            chosen = 0;
        else
        {
            WaitForAsyncRead(m_Requests[0]);
            chosen = 0;
        }
        m_Slots[chosen].readAhead = false;
        StartRead(chosen, block, m_SpanBlocks);
    }
    else if (m_Slots[chosen].readAhead)
    {
        // The reader went on into what was read ahead for it.
        m_Slots[chosen].readAhead = false;
        m_SpanBlocks = std::min<int32_t>(m_SpanBlocks * 2, kMaxSpanBlocks);
    }

    // Read ahead into the other slot: the span after the chosen one.
    const int other = 1 - chosen;
    const int32_t next = m_Slots[chosen].block + m_Slots[chosen].blockCount;
    if (!m_Requests[other].IsInProgress() && !m_Slots[other].Holds(next) && !m_Slots[other].locked)
    {
        StartRead(other, next, m_SpanBlocks);
        m_Slots[other].readAhead = true;
    }

    AsyncReadRequest& request = m_Requests[chosen];
    // Most locks find their block read long ago.
    if (request.IsInProgress())
        WaitForAsyncRead(request);
    Slot& slot = m_Slots[chosen];
    if (request.status.load(std::memory_order_acquire) != AsyncReadRequest::kStatusDone && slot.blockCount > 1)
    {
        // A later block of the span may be what failed (the file shrank
        // since its size was taken): this block alone may still be there.
        m_SpanBlocks = 1;
        StartRead(chosen, block, 1);
        WaitForAsyncRead(request);
    }
    if (request.status.load(std::memory_order_acquire) != AsyncReadRequest::kStatusDone)
    {
        // The buffer holds nothing trustworthy; forget it so that a later
        // lock asks again.
        slot.block = -1;
        slot.blockCount = 0;
        m_SpanBlocks = 1;
        *outBegin = *outEnd = nullptr;
        return;
    }
    slot.locked = true;
    const uint64_t inSpan = static_cast<uint64_t>(block - slot.block) * m_CacheSize;
    const uint64_t size = request.size > inSpan ? std::min<uint64_t>(m_CacheSize, request.size - inSpan) : 0;
    *outBegin = slot.buffer + inSpan;
    *outEnd = *outBegin + size;
}

void FileCacherRead::UnlockCacheBlock(int32_t block)
{
    for (Slot& slot : m_Slots)
    {
        if (slot.Holds(block))
            slot.locked = false;
    }
}

bool FileCacherRead::DirectRead(void* destination, uint64_t position, uint64_t size)
{
    if (m_FileSize < position || m_FileSize - position < size)
        LogFormat(0x8011, 0, "m_FileSize - position < size");
    AsyncReadRequest& request = m_Requests[2];
    request.buffer = destination;
    request.position = position;
    request.size = size;
    request.kind = AsyncReadRequest::kKindRead;
    RequestAsyncRead(request);
    WaitForAsyncRead(request);
    return request.status.load(std::memory_order_acquire) == AsyncReadRequest::kStatusDone;
}
