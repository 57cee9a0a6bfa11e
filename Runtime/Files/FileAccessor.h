// An open file: its own copy of the entry plus whatever the entry's accessor
// handler keeps in it. Closes the file when destroyed.
#pragma once

#include "Runtime/Files/FileEntry.h"

#include <cstdint>

class FileAccessor
{
public:
    FileAccessor();
    virtual ~FileAccessor();

    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // Copies the entry (binding it again) and opens the copy through its
    // accessor handler, which may rebind it to the handler that opened it.
    // A file still open in this accessor is closed first. A path-less entry
    // (MakeFileEntryForFile) hands its accessor over: entry loses it.
    bool Open(FileEntry& entry, FilePermission mode, uint32_t flags = 0);
    bool Open(const char* path, FilePermission mode, uint32_t flags = 0);
    // True when never opened.
    bool Close();

    bool Read(uint64_t size, void* destination, uint64_t* bytesRead);
    bool ReadAt(uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead);
    bool Write(uint64_t size, const void* source, uint64_t* bytesWritten);
    bool WriteAt(uint64_t offset, uint64_t size, const void* source, uint64_t* bytesWritten);
    bool Seek(int64_t offset, FileOrigin origin);
    bool SetLength(uint64_t length);
    uint64_t Position();
    uint64_t Size();

    FileEntry& GetEntry() { return m_Entry; }
    const FileEntry& GetEntry() const { return m_Entry; }
    bool IsOpen() const { return m_IsOpen; }

private:
    friend class FileEntry;  // hands a locked file over (FileEntry::Lock)

    FileEntry m_Entry;
    bool m_IsOpen;  // set by Open, never cleared by Close
};

// Copies everything the open reader holds into the open writer and closes the
// writer. A failed read is recorded on readFailure, a failed write or close on
// writeFailure (kFileSystemErrorFailed when the accessor has no better code).
// A read that yields nothing before the expected end means the file shrank
// under us: the copy stops rather than spin.
bool CopyFileContents(FileAccessor& reader, FileAccessor& writer, FileEntry& readFailure, FileEntry& writeFailure);
