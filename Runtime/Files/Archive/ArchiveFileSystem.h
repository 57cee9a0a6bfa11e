// The nodes of archives as read-only files and folders. The player data
// archive is mounted into one instance whose mount point is the data folder,
// so that "<data folder>/level0" (or plain "level0") reads the node level0;
// the asset-bundle file system adds and removes the readers of loaded bundles
// in another instance. An opened node is an ArchiveReadFile reading its byte
// range of the archive's data stream through the shared reader.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <cstdint>
#include <string>
#include <string_view>

class ArchiveStorageReader;
struct ArchiveNode;
struct ArchiveNodeMap;
struct MountedArchiveMap;

class ArchiveFileSystem : public FileSystemHandler
{
public:
    // One trailing "/" of the mount point is dropped.
    explicit ArchiveFileSystem(const char* mountPoint);
    // Releases the readers it mounted itself; added readers are their owners'.
    ~ArchiveFileSystem() override;

    ArchiveFileSystem(const ArchiveFileSystem&) = delete;
    ArchiveFileSystem& operator=(const ArchiveFileSystem&) = delete;

    // Opens the archive file and adds its nodes under the prefix (none: the
    // node paths themselves). False when it cannot be read (the reader logs
    // why) or the same archive path is mounted already.
    bool MountArchive(const char* archivePath, const char* mountPrefix);
    // Adds or removes the nodes of a reader its owner keeps; the reader's
    // mount prefix must be set before adding. A node key already present
    // takes the newer reader's node.
    void AddReader(ArchiveStorageReader* reader);
    void RemoveReader(ArchiveStorageReader* reader);
    bool HasReaders();

    // Read-only: any mode but kReadPermission is refused without an error.
    bool Open(FileEntry& entry, FilePermission mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* source, uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* source, uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override { return false; }
    // Of the open file, else of the node, else 0.
    uint64_t Size(FileEntry& entry) override;

    // The mount point anywhere in the path claims it.
    bool IsHandled(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void UnbindEntry(FileEntry& entry) override {}
    const char* GetName() override { return "Archive"; }
    // True when the parent is a node.
    bool GetParentPath(const char* path, std::string& outParent) override;
    const char* GetFileName(const char* path) override { return path; }
    bool IsDirectory(FileEntry& entry) override;
    DateTime GetModificationTime(FileEntry& entry) override { return DateTime(); }
    // Sets kFileSystemErrorNotSupported.
    bool Move(FileEntry& source, FileEntry& target) override;
    bool Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, uint64_t* context, uint32_t flags) override;
    bool Exists(FileEntry& entry) override;

    // The node key of a path: without the mount point where the path begins
    // with it, then without one leading "/".
    std::string ToNodeKey(const char* path) const;
    const std::string& GetMountPoint() const { return m_MountPoint; }

private:
    void AddReaderNodes(ArchiveStorageReader* reader);
    void RemoveReaderNodes(ArchiveStorageReader* reader);
    // Whether key is the node key of a mounted archive file's own path.
    bool IsMountedArchiveKey(std::string_view key) const;
    // Caller holds the mutex.
    const ArchiveNode* FindNode(const std::string& key, ArchiveStorageReader** outReader);

    std::string m_MountPoint;
    dynamic_array<ArchiveStorageReader*> m_Readers;
    MountedArchiveMap* m_Mounted;
    Mutex m_Mutex;
    ArchiveNodeMap* m_Nodes;
};

// One open node: its byte range of the reader's data stream. Holds a
// reference to the reader and one acquisition of its file until closed, so a
// reader removed from a file system keeps serving files opened before.
class ArchiveReadFile : public IFile
{
public:
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node);
    ~ArchiveReadFile() override;

    bool IsValid() override { return m_Reader != nullptr; }
    bool Close() override;
    // Past the node's end: 0 bytes and false; at the end: 0 bytes and true.
    bool ReadAt(uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    // kEnd counts the offset back from the end. A target at or past the
    // node's size is refused (so is one before its start).
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override;

private:
    ArchiveStorageReader* m_Reader;
    const ArchiveNode* m_Node;
    uint64_t m_Position;
};
