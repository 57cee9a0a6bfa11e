// A path bound to the handler that serves it. Entries are built on the stack
// for every query: the path lives inline and binding only asks the
// FileSystem which mounted handler claims it. An entry never owns an open
// file across a copy; the accessor handler that opened it frees it in Close.
#pragma once

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Process/DateTime.h"
#include "Runtime/Files/FileSystemTypes.h"

#include <cstddef>
#include <cstdint>

class FileAccessor;
class FileAccessorHandler;
class FileSystemHandler;
class IFile;

class FileEntry
{
public:
    // Unbound, empty path.
    FileEntry();
    // Binds to the handler that claims the path (see SetPath).
    explicit FileEntry(const char* path);
    // Copies rebind and never carry an open file (see CopyFrom).
    FileEntry(const FileEntry& other);
    FileEntry& operator=(const FileEntry& other);
    ~FileEntry();

    // Resets the entry, stores the path (cut to 1039 characters, backslashes
    // turned into "/") and binds it to the handler the FileSystem finds for
    // it. Without a FileSystem the entry stays unbound.
    void SetPath(const char* path);
    // Path, handler and accessor of other; no file, error 0; bound again
    // through the handler.
    void CopyFrom(const FileEntry& other);

    const char* GetPath() const { return m_Path; }
    FileSystemHandler* GetHandler() const { return m_Handler; }
    FileAccessorHandler* GetAccessor() const { return m_Accessor; }
    bool IsBound() const { return m_Handler != nullptr; }

    // Handlers set these.
    void Bind(FileSystemHandler* handler, FileAccessorHandler* accessor)
    {
        m_Handler = handler;
        m_Accessor = accessor;
    }
    void* GetFile() const { return m_File; }
    void SetFile(void* file) { m_File = file; }
    uint32_t GetError() const { return m_Error; }
    void SetError(uint32_t error) { m_Error = error; }

    // Each is false (or 0) on an unbound entry.
    bool Exists();
    bool IsDirectory();
    bool IsExistingDirectory();
    uint64_t Size();
    bool CreateFile();
    bool CreateDirectory();
    bool SetFlags(uint32_t mask, uint32_t values);
    bool IsLocked();
    // On success with a receiver, the receiver gets a copy of this entry and
    // takes over its open file, so that it reads and writes the locked file
    // (closing the receiver releases the lock).
    bool Lock(int mode, FileAccessor* receiver = nullptr);
    // Afterwards an emptied memory file system is unmounted.
    bool Delete(bool recursive);

    // Pointer into the path after the last "/", else after the last
    // backslash, else the whole path.
    const char* GetFileName() const;

private:
    void Reset();

    char m_Path[kFileSystemPathCapacity];
    FileSystemHandler* m_Handler;
    FileAccessorHandler* m_Accessor;
    void* m_File;
    uint32_t m_Error;
};

// One enumerated path.
struct FileEntryInfo
{
    char path[kFileSystemPathCapacity];
    DateTime modificationTime;
    bool isDirectory;
    bool isSymLink;
    bool isHidden;  // the name begins with "."
};

// Whether an enumeration with these EnumerateFlags leaves out the entry with
// this (last component) name.
bool IsSkippedByEnumerateFlags(const char* name, bool isDirectory, uint32_t flags);

// Copies text into a path buffer: cut to 1039 characters, backslashes become
// "/". Returns the stored length.
size_t CopyFileSystemPath(char (&buffer)[kFileSystemPathCapacity], const char* text);

// An entry without path or handler whose accessor forwards to file. The
// adapter (and the file, when owned) is allocated under label and freed when
// the entry is closed, so the entry opens once: the first FileAccessor::Open
// takes the adapter over and a later Open of the same entry fails.
FileEntry MakeFileEntryForFile(MemoryLabel label, IFile* file, bool ownsFile);
