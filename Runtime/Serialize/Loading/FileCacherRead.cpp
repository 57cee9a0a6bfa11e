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
        slot.buffer = static_cast<uint8_t*>(
            MallocLabeled(m_CacheSize, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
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

void FileCacherRead::StartRead(int slotIndex, int32_t block)
{
    Slot& slot = m_Slots[slotIndex];
    AsyncReadRequest& request = m_Requests[slotIndex];
    slot.block = block;
    const uint64_t offset = static_cast<uint64_t>(block) * m_CacheSize;
    request.buffer = slot.buffer;
    request.position = offset;
    if (offset >= m_FileSize || slot.buffer == nullptr)
    {
        // Nothing of the file lies there: an empty block, no read.
        request.size = 0;
        request.status.store(AsyncReadRequest::kStatusDone, std::memory_order_release);
        return;
    }
    request.size = std::min<uint64_t>(m_CacheSize, m_FileSize - offset);
    request.kind = AsyncReadRequest::kKindRead;
    RequestAsyncRead(request);
}

void FileCacherRead::LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd)
{
    int chosen = -1;
    for (int i = 0; i < 2; ++i)
    {
        if (m_Slots[i].block == block)
            chosen = i;
    }
    if (chosen < 0)
    {
        const bool firstBusy = m_Requests[0].IsInProgress();
        const bool secondBusy = m_Requests[1].IsInProgress();
        if (!secondBusy)
            chosen = 1;
        else if (!firstBusy)
            chosen = 0;
        else
        {
            WaitForAsyncRead(m_Requests[0]);
            chosen = 0;
        }
        StartRead(chosen, block);
    }

    // Read ahead into the other slot.
    const int other = 1 - chosen;
    if (!m_Requests[other].IsInProgress() && m_Slots[other].block != block + 1 && !m_Slots[other].locked)
        StartRead(other, block + 1);

    AsyncReadRequest& request = m_Requests[chosen];
    WaitForAsyncRead(request);
    Slot& slot = m_Slots[chosen];
    if (request.status.load(std::memory_order_acquire) != AsyncReadRequest::kStatusDone)
    {
        // The buffer holds nothing trustworthy; forget it so that a later
        // lock asks again.
        slot.block = -1;
        *outBegin = *outEnd = nullptr;
        return;
    }
    slot.locked = true;
    *outBegin = slot.buffer;
    *outEnd = slot.buffer + request.size;
}

void FileCacherRead::UnlockCacheBlock(int32_t block)
{
    for (Slot& slot : m_Slots)
    {
        if (slot.block == block)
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
