/*
 * Binds entries to their handler and lets an IFile be used through a FileEntry. IFileAdapter::Open
 * puts its file into the entry, the other operations take it from there, and Close detaches the
 * entry and frees the adapter, so nothing may use the adapter afterwards.
 */
#include "Runtime/Files/FileSystemHandler.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileEntry.h"

void FileSystemHandler::BindEntry(FileEntry& entry)
{
    entry.Bind(this, this);
}

namespace
{
    // Null until Open has stored the file and again after Close; callers then answer false or 0.
    // The cast holds only for entries whose file is an IFile.
    inline IFile* OpenFile(FileEntry& entry)
    {
        return static_cast<IFile*>(entry.GetFile());
    }
}

bool IFileAdapter::Open(FileEntry& entry, FilePermission mode, uint32_t flags)
{
    entry.SetFile(m_File);
    return true;
}

bool IFileAdapter::ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->ReadAt(offset, size, destination, bytesRead);
}

bool IFileAdapter::Read(FileEntry& entry, uint64_t size, void* destination, uint64_t* bytesRead)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Read(size, destination, bytesRead);
}

bool IFileAdapter::WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* source, uint64_t* bytesWritten)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->WriteAt(offset, size, source, bytesWritten);
}

bool IFileAdapter::Write(FileEntry& entry, uint64_t size, const void* source, uint64_t* bytesWritten)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Write(size, source, bytesWritten);
}

bool IFileAdapter::Close(FileEntry& entry)
{
    bool result = true;
    if (m_OwnsFile && m_File != nullptr)
    {
        result = m_File->Close();
        QUARN_DELETE(m_File, m_Label);
    }
    // Dropping the accessor keeps this entry from calling into the adapter freed below; the
    // handler stays as it was.
    entry.Bind(entry.GetHandler(), nullptr);
    entry.SetFile(nullptr);
    entry.SetError(kFileSystemErrorNone);
    // The adapter ends here, so the result was kept in a local and no member may be read after
    // this.
    QUARN_DELETE(this, m_Label);
    return result;
}

bool IFileAdapter::Seek(FileEntry& entry, int64_t offset, FileOrigin origin)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t IFileAdapter::Position(FileEntry& entry)
{
    IFile* file = OpenFile(entry);
    return file != nullptr ? file->Position() : 0;
}

bool IFileAdapter::SetLength(FileEntry& entry, uint64_t length)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->SetLength(length);
}

uint64_t IFileAdapter::Size(FileEntry& entry)
{
    IFile* file = OpenFile(entry);
    return file != nullptr ? file->Size() : 0;
}
