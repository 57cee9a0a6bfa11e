/*
 * Opens a file on a private copy of an entry and forwards reads, writes, seeks and closes to the
 * accessor handler that copy is bound to. The stream and the last error live in the copied entry,
 * so after a failure the code is found through GetEntry, not on the caller's entry. Open has to
 * come first, since it fills that copy. CopyFileContents pumps data between two accessors and
 * moves their error codes to entries the caller can see.
 */
#include "Runtime/Files/FileAccessor.h"

#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>

FileAccessor::FileAccessor()
    : m_IsOpen(false)
{
}

FileAccessor::~FileAccessor()
{
    if (m_IsOpen)
        Close();
}

bool FileAccessor::Open(FileEntry& entry, FilePermission mode, uint32_t flags)
{
    // A stream left open here would leak (and keep any lock it holds).
    if (m_IsOpen && m_Entry.GetFile() != nullptr)
        Close();

    m_Entry.CopyFrom(entry);
    m_Entry.SetFile(nullptr);
    // Set before the handler is asked, so even a failed open is followed by a Close from the
    // destructor.
    m_IsOpen = true;

    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    if (accessor == nullptr)
        return false;
    // A path-less entry's adapter frees itself on Close, so only one
    // accessor may hold it.
    if (entry.GetHandler() == nullptr && &entry != &m_Entry)
        entry.Bind(nullptr, nullptr);
    return accessor->Open(m_Entry, mode, flags);
}

bool FileAccessor::Open(const char* path, FilePermission mode, uint32_t flags)
{
    FileEntry entry(path);
    return Open(entry, mode, flags);
}

bool FileAccessor::Close()
{
    if (!m_IsOpen)
        return true;
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    if (accessor == nullptr)
        return false;
    // m_IsOpen stays true, so the destructor calls the handler once more after an explicit Close;
    // a handler has to accept an entry it has already closed.
    return accessor->Close(m_Entry);
}

bool FileAccessor::Read(uint64_t size, void* destination, uint64_t* bytesRead)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr && accessor->Read(m_Entry, size, destination, bytesRead);
}

bool FileAccessor::ReadAt(uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr && accessor->ReadAt(m_Entry, offset, size, destination, bytesRead);
}

bool FileAccessor::Write(uint64_t size, const void* source, uint64_t* bytesWritten)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr && accessor->Write(m_Entry, size, source, bytesWritten);
}

bool FileAccessor::WriteAt(uint64_t offset, uint64_t size, const void* source, uint64_t* bytesWritten)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr && accessor->WriteAt(m_Entry, offset, size, source, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, FileOrigin origin)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr && accessor->Seek(m_Entry, offset, origin);
}

bool FileAccessor::SetLength(uint64_t length)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr && accessor->SetLength(m_Entry, length);
}

uint64_t FileAccessor::Position()
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr ? accessor->Position(m_Entry) : 0;
}

uint64_t FileAccessor::Size()
{
    // 0 stands for an empty file as well as for an entry without an accessor.
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr ? accessor->Size(m_Entry) : 0;
}

namespace
{
    const size_t kCopyBufferSize = 65536;

    void RecordFailure(FileEntry& entry, const FileAccessor& accessor)
    {
        // An accessor may fail without setting a code; the fallback keeps such a failure from
        // being read as no error.
        const uint32_t error = accessor.GetEntry().GetError();
        entry.SetError(error != kFileSystemErrorNone ? error : kFileSystemErrorFailed);
    }
}

bool CopyFileContents(FileAccessor& reader, FileAccessor& writer, FileEntry& readFailure, FileEntry& writeFailure)
{
    // Taken once, so the loop aims at this length: for 100000 bytes the buffer is 65536, the first
    // pass copies up to 65536 and a full second pass brings the remaining 34464.
    const uint64_t size = reader.Size();
    if (size == 0)
        return writer.Close();

    const size_t bufferSize = static_cast<size_t>(std::min<uint64_t>(size, kCopyBufferSize));
    void* buffer = QUARN_MALLOC(kMemTempAlloc, bufferSize);
    uint64_t written = 0;
    bool ok = true;
    while (ok && written < size)
    {
        uint64_t got = 0;
        uint64_t put = 0;
        if (!reader.Read(bufferSize, buffer, &got) || got == 0)
        {
            RecordFailure(readFailure, reader);
            ok = false;
        }
        else if (!writer.Write(got, buffer, &put) || put != got)
        {
            RecordFailure(writeFailure, writer);
            ok = false;
        }
        written += put;
    }
    QUARN_FREE(kMemTempAlloc, buffer);
    if (!ok)
        return false;
    // Closed here rather than by the destructor, which would drop the result.
    if (!writer.Close())
    {
        RecordFailure(writeFailure, writer);
        return false;
    }
    return true;
}
