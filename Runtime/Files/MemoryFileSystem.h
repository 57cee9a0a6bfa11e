// Memory files: bytes in memory reached through the file system. Asset
// bundles loaded from memory or downloads get paths under "mem:/", and the
// archive reader and writer build their tables in memory files.
//
// MemoryFileSystem keeps a tree of named files and folders under a prefix.
// Names are case-insensitive (ASCII); the prefix counts only at the start of
// a path, so "cache/mem:/x" is an ordinary local path. The FileSystem owns
// the "mem:/" instance and mounts it only while it holds files.
//
// A file is open either for any number of readers or for one writer, but a
// writer may join readers that are already reading: the stores lock
// themselves per call, so both may work on the file at the same time.
#pragma once

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <cstdint>
#include <string>

class MemoryFileData;

// Node states.
enum MemoryFileState : int
{
    kMemoryFileReading = 1,
    kMemoryFileWriting = 2,
    kMemoryFileClosed = 8,
};

struct MemoryFileNode
{
    // One counted reference; null for a folder.
    MemoryFileData* data;
    // Always the empty time: memory files keep no times.
    DateTime modificationTime;
    int state;
};

// One open memory file. Used by one thread at a time.
class MemoryFile : public IFile
{
public:
    // Takes a reference to data; without data the file makes an empty
    // multi-block store of its own under label.
    MemoryFile(MemoryLabel label, MemoryFileData* data, FilePermission mode);
    ~MemoryFile() override;

    bool IsValid() override { return m_Data != nullptr; }
    bool Close() override;
    // Only in read and read-write mode. At or past the end: true, 0 bytes.
    bool ReadAt(uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* destination, uint64_t* bytesRead) override;
    // Not in read mode. Append mode writes where it is told; only opening
    // positions it at the end.
    bool WriteAt(uint64_t offset, uint64_t size, const void* source, uint64_t* bytesWritten) override;
    bool Write(uint64_t size, const void* source, uint64_t* bytesWritten) override;
    // kEnd counts the offset back from the end. Exactly the size is a valid
    // position; anything past it (or before 0) fails.
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;

    MemoryFileData* GetData() const { return m_Data; }
    FilePermission GetMode() const { return m_Mode; }

private:
    MemoryFileData* m_Data;
    FilePermission m_Mode;
    MemoryLabel m_Label;
    uint64_t m_Position;
};

struct MemoryFileNodeMap;

class MemoryFileSystem : public FileSystemHandler
{
public:
    // The prefix is kept without one trailing "/".
    explicit MemoryFileSystem(const char* prefix = "mem:/");
    ~MemoryFileSystem() override;

    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    // Read: the node must exist and not be being written. Write, read-write
    // and append create the file when missing and refuse a folder or a file
    // being written. A refused open leaves no error code; a file object that
    // turns out unusable leaves kFileSystemErrorFailed.
    bool Open(FileEntry& entry, FilePermission mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* source, uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* source, uint64_t* bytesWritten) override;
    // False without an open file. The node is closed again when its last
    // open file closes.
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    // Of the open file, else of the node (0 for a folder or a missing node).
    uint64_t Size(FileEntry& entry) override;

    bool IsHandled(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void UnbindEntry(FileEntry& entry) override {}
    const char* GetName() override { return "Memory"; }
    // True when a node exists for the parent.
    bool GetParentPath(const char* path, std::string& outParent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    DateTime GetModificationTime(FileEntry& entry) override;
    // The file is being written.
    bool IsLocked(FileEntry& entry) override;
    // Each creates a node only when none exists under the name.
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    // The root cannot be deleted. A folder that holds anything needs
    // recursive; names that merely begin with the folder's name are others'.
    bool Delete(FileEntry& entry, bool recursive) override;
    // A file only, onto a missing name or onto another file not being
    // written (whose bytes it replaces). Open files keep their bytes.
    bool Move(FileEntry& source, FileEntry& target) override;
    // Node keys for a relative request path; prefix + "/" + key for an
    // absolute one.
    bool Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, uint64_t* context, uint32_t flags) override;
    bool Exists(FileEntry& entry) override;
    bool Lock(FileEntry& entry, int mode) override;
    bool ReservedEntryQuery(FileEntry& entry) override;

    // The node key of a path: the text after the prefix (the whole path when
    // it does not begin with the prefix), without leading "/" and one
    // trailing "/", with A-Z lowered. The root folder's key is empty.
    std::string NormalizePath(const char* path) const;
    const std::string& GetPrefix() const { return m_Prefix; }
    // Nodes besides the root.
    size_t GetNodeCount();

private:
    // The node of the key, created (a file node with a new multi-block
    // store, or a folder) when there is none. Caller holds the mutex.
    MemoryFileNode* GetOrCreateNode(const std::string& key, bool folder);
    MemoryFileNode* FindNode(const std::string& key);
    static MemoryFile* GetOpenFile(FileEntry& entry) { return static_cast<MemoryFile*>(entry.GetFile()); }
    // After a file over node's data went away: a node that nothing else
    // references any more is closed.
    void CloseNodeWhenUnreferenced(const std::string& key);
    void FreeNode(MemoryFileNode* node);

    MemoryFileNodeMap* m_Nodes;
    Mutex m_Mutex;
    std::string m_Prefix;
};

// An entry (opened once, see MakeFileEntryForFile) over bytes in memory,
// without a name: a single-block store over the bytes (borrowed unless
// takeOwnership; with no bytes an empty owned buffer with room for size
// bytes) and a memory file with the given mode, allocated under label.
FileEntry CreateMemoryFileEntry(MemoryLabel label, FilePermission mode, void* bytes, uint64_t size, bool takeOwnership);
