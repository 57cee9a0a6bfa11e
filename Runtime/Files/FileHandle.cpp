/*
 * Keeps one open file on the heap and counts the position itself from the bytes each call reports.
 * Open builds a fresh entry and accessor and tries the open, with pauses between tries if asked; a
 * failure tears both down again, so the handle ends up either fully open or empty. Reads, writes
 * and sizes go through the accessor, whereas Lock works on the handle's own entry, whose stream is
 * separate and closed in Release.
 */
#include "Runtime/Files/FileHandle.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <string>

namespace
{
    const int kOpenTries = 5;
    const double kOpenRetryDelaySeconds = 0.2;
}

FileHandle::FileHandle()
    : m_Entry(nullptr)
    , m_Accessor(nullptr)
    , m_Position(0)
{
}

FileHandle::~FileHandle()
{
    Close();
}

const char* FileHandle::GetPath() const
{
    return m_Entry != nullptr ? m_Entry->GetPath() : "";
}

bool FileHandle::Open(const FileEntry& entry, FilePermission mode, uint32_t flags)
{
    // entry may be this handle's own, which Close destroys.
    FileEntry source(entry);
    Close();
    m_Position = 0;

    m_Entry = QUARN_NEW(FileEntry, kMemResource)();
    m_Entry->CopyFrom(source);
    m_Accessor = QUARN_NEW(FileAccessor, kMemResource)();

    // 0 still gives one try, since OpenWithRetry makes the first attempt unconditionally.
    const int tries = (flags & kFileHandleRetryOpen) ? kOpenTries : 0;
    if (OpenWithRetry(tries, kOpenRetryDelaySeconds, mode))
        return true;
    Close();
    return false;
}

bool FileHandle::Open(const char* path, FilePermission mode, uint32_t flags)
{
    FileEntry entry(path);
    return Open(entry, mode, flags);
}

bool FileHandle::OpenWithRetry(int tries, double delaySeconds, FilePermission mode)
{
    bool opened = m_Accessor->Open(*m_Entry, mode, 0);
    // With tries at 5 the loop runs for 5, 4, 3 and 2: four more attempts and at most 0.8 s of
    // requested sleep.
    while (!opened && tries >= 2)
    {
        Thread::Sleep(delaySeconds);
        opened = m_Accessor->Open(*m_Entry, mode, 0);
        --tries;
    }
    return opened;
}

bool FileHandle::Close()
{
    bool closed = true;
    if (m_Accessor != nullptr && !m_Accessor->Close())
    {
        const std::string message = std::string("Closing file ") + GetPath();
        DebugLog(message.c_str(), 0, "", 0, kLogModeError);
        closed = false;
    }
    // Has to follow the message, which takes the path from m_Entry.
    Release();
    return closed;
}

void FileHandle::Release()
{
    // A lock taken through the handle keeps its own stream in the entry;
    // dropping the entry without closing it would leak the stream and hold
    // the lock until the process ends.
    if (m_Entry != nullptr && m_Entry->GetFile() != nullptr && m_Entry->GetAccessor() != nullptr)
        m_Entry->GetAccessor()->Close(*m_Entry);
    QUARN_DELETE(m_Accessor, kMemResource);
    QUARN_DELETE(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
}

uint64_t FileHandle::ReadAt(uint64_t offset, void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return 0;
    uint64_t got = 0;
    m_Accessor->ReadAt(offset, size, buffer, &got);
    // Set from offset, not added to: reading 16 bytes at 6 of a 10-byte file gets 4 and leaves 10.
    // A failed read that gets nothing leaves the position at offset.
    m_Position = offset + got;
    return got;
}

uint64_t FileHandle::Read(void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return 0;
    uint64_t got = 0;
    m_Accessor->Read(size, buffer, &got);
    m_Position += got;
    return got;
}

bool FileHandle::Write(const void* bytes, uint64_t size)
{
    if (m_Accessor == nullptr)
        return false;
    uint64_t put = 0;
    const bool ok = m_Accessor->Write(size, bytes, &put);
    // A short write still moves the position by what was written, though the call returns false.
    m_Position += put;
    return ok && put == size;
}

uint64_t FileHandle::Size()
{
    // Asked of the open file, so bytes written through the handle but still
    // buffered are counted.
    if (m_Accessor != nullptr)
        return m_Accessor->Size();
    return m_Entry != nullptr ? m_Entry->Size() : 0;
}

bool FileHandle::Lock(int mode)
{
    return m_Entry != nullptr && m_Entry->Lock(mode);
}
