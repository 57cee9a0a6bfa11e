// A heap-held entry and accessor with a position, for the engine's file
// readers and the bundle cache. Opening may retry for a file that another
// process is still creating.
#pragma once

#include "Runtime/Files/FileSystemTypes.h"

#include <cstdint>

class FileAccessor;
class FileEntry;

// FileHandle::Open flag: try up to five times, 0.2 s apart.
enum { kFileHandleRetryOpen = 2 };

class FileHandle
{
public:
    FileHandle();
    ~FileHandle();

    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool Open(const FileEntry& entry, FilePermission mode, uint32_t flags = 0);
    bool Open(const char* path, FilePermission mode, uint32_t flags = 0);
    // False (after logging "Closing file <path>") when the file did not
    // close cleanly; the entry and accessor are released either way.
    bool Close();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }

    // Each returns the bytes read and leaves the position after them.
    uint64_t ReadAt(uint64_t offset, void* buffer, uint64_t size);
    uint64_t Read(void* buffer, uint64_t size);
    // True when every byte was written.
    bool Write(const void* bytes, uint64_t size);
    uint64_t Size();
    // FileEntry::Lock on the handle's entry.
    bool Lock(int mode);

    uint64_t GetPosition() const { return m_Position; }
    const char* GetPath() const;

private:
    bool OpenWithRetry(int tries, double delaySeconds, FilePermission mode);
    void Release();

    FileEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
};
