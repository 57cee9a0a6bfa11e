// The handler interface every file-system back end implements, in two
// layers: FileAccessorHandler does the work on an open entry, and
// FileSystemHandler adds the path and entry operations. Handlers read the
// entry's path and leave the reason for a failure in the entry's error.
//
// Every operation here has a default that answers "not offered" (false, 0,
// an empty time or an empty pair) without touching the entry, so a handler
// overrides only what it serves. The Reserved* operations keep their places
// in the interface; only HandlerChain forwards them.
#pragma once

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Process/DateTime.h"
#include "Runtime/Files/FileSystemTypes.h"

#include <cstdint>
#include <string>
#include <utility>

class FileEntry;
struct FileEntryInfo;
template<class T> class dynamic_array;

class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler() {}

    // Opens the entry, stores the file object in it and binds it to the
    // handler that opened it.
    virtual bool Open(FileEntry& entry, FilePermission mode, uint32_t flags) { return false; }
    // Reads from an absolute offset; the position ends after the bytes read.
    virtual bool ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead) { return false; }
    virtual bool Read(FileEntry& entry, uint64_t size, void* destination, uint64_t* bytesRead) { return false; }
    virtual bool WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* source, uint64_t* bytesWritten) { return false; }
    virtual bool Write(FileEntry& entry, uint64_t size, const void* source, uint64_t* bytesWritten) { return false; }
    // Releases the file object; the entry's file becomes null and its error 0.
    // Closing a closed entry has no effect.
    virtual bool Close(FileEntry& entry) { return true; }
    virtual bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) { return false; }
    virtual uint64_t Position(FileEntry& entry) { return 0; }
    virtual bool SetLength(FileEntry& entry, uint64_t length) { return false; }
    // Of the open file, or of the path when the entry is not open.
    virtual uint64_t Size(FileEntry& entry) { return 0; }
};

class FileSystemHandler : public FileAccessorHandler
{
public:
    // Whether the handler claims the path (FileSystem::FindHandler asks).
    virtual bool IsHandled(const char* path) = 0;
    virtual std::string ToAbsolute(const char* path) { return path; }
    virtual bool IsAbsolute(const char* path) { return false; }
    // Sets the entry's handler and accessor.
    virtual void BindEntry(FileEntry& entry);
    // Called when an entry bound to this handler is destroyed.
    virtual void UnbindEntry(FileEntry& entry) {}
    virtual const char* GetName() = 0;
    // The path without its last component; true when the parent is known.
    virtual bool GetParentPath(const char* path, std::string& outParent) { return false; }
    // Pointer into path at its last component.
    virtual const char* GetFileName(const char* path) { return path; }
    virtual bool IsDirectory(FileEntry& entry) { return false; }
    virtual bool ReservedQueryA(FileEntry& entry) { return false; }
    virtual bool IsSymLink(FileEntry& entry) { return false; }
    virtual DateTime GetModificationTime(FileEntry& entry) { return DateTime(); }
    // Whether another holder locks the file (or any file below a directory).
    virtual bool IsLocked(FileEntry& entry) { return false; }
    virtual bool ReservedQueryB(FileEntry& entry, uint32_t argument) { return false; }
    // Platform attribute flags; true when done or nothing to do.
    virtual bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t values) { return false; }
    virtual bool CreateFile(FileEntry& entry) { return false; }
    // One directory, not its parents.
    virtual bool CreateDirectory(FileEntry& entry) { return false; }
    virtual bool Delete(FileEntry& entry, bool recursive) { return false; }
    virtual bool DeleteRecursive(FileEntry& entry) { return false; }
    // outEntry gets the link's target path, or the same path when the entry
    // is no link.
    virtual bool ResolveSymLink(FileEntry& entry, FileEntry& outEntry) { return false; }
    // Takes (FileLockMode 1, 2) or releases (8) an advisory lock, opening
    // the file for it when needed; never blocks.
    virtual bool Lock(FileEntry& entry, int mode) { return false; }
    // Within this handler.
    virtual bool Copy(FileEntry& source, FileEntry& target) { return false; }
    // Renames within this handler; on failure the source's error says why.
    virtual bool Move(FileEntry& source, FileEntry& target) { return false; }
    virtual std::pair<uint64_t, uint64_t> ReservedPairQuery(FileEntry& entry) { return std::pair<uint64_t, uint64_t>(0, 0); }
    virtual bool ReservedFlagQuery(FileEntry& entry, uint32_t flag) { return false; }
    // Appends the folder's entries (when recursive, each subfolder's entries
    // right after the subfolder); true when the folder could be listed.
    // context points to a zeroed word that no handler reads or writes.
    virtual bool Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, uint64_t* context, uint32_t flags) { return false; }
    virtual bool ReservedEntryQuery(FileEntry& entry) { return false; }
    virtual bool Exists(FileEntry& entry) { return false; }
};

// An open in-memory or archive file kept in an entry's file field.
class IFile
{
public:
    virtual ~IFile() {}
    virtual bool IsValid() = 0;
    // Drops the data it holds.
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead) = 0;
    virtual bool Read(uint64_t size, void* destination, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(uint64_t offset, uint64_t size, const void* source, uint64_t* bytesWritten) = 0;
    virtual bool Write(uint64_t size, const void* source, uint64_t* bytesWritten) = 0;
    virtual bool Seek(int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    virtual bool ReservedQuery() { return true; }
};

// Forwards the operations of a path-less entry to an IFile. Made by
// MakeFileEntryForFile; freed (with the file, when owned) by Close.
class IFileAdapter : public FileAccessorHandler
{
public:
    IFileAdapter(IFile* file, MemoryLabel label, bool ownsFile) : m_File(file), m_Label(label), m_OwnsFile(ownsFile) {}

    bool Open(FileEntry& entry, FilePermission mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* source, uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* source, uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

private:
    IFile* m_File;
    MemoryLabel m_Label;
    bool m_OwnsFile;
};
