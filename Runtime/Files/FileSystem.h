// The process-wide root of every file access. A path goes to the newest
// mounted handler that claims it (memory files, asset bundles, the asset
// catalog mount themselves by prefix); every other path goes to the root
// handler: the local file system, or, once the player data archive is
// mounted, a HandlerChain that asks the archive first and the device second.
//
// The FileSystem owns the local handler, the player-data archive handler and
// the root chain; mounted handlers belong to whoever mounted them.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/ReadWriteLock.h"

#include <cstdint>
#include <string>

class FileSystemHandler;
class LocalFileSystemHandler;
struct FileEntryInfo;

// Makes the handler that serves the files of the archive at archivePath
// under mountPoint, allocated under kMemFile; null when the archive cannot
// be mounted. By default (and after setting null) it is
// MountArchiveFileSystem; tests put a stand-in in its place.
// The player data archive's file name in the data folder: "data.quarn3d".
extern const char* const kPlayerDataArchiveName;

typedef FileSystemHandler* (*PlayerDataArchiveHandlerFactory)(const char* mountPoint, const char* archivePath);
void SetPlayerDataArchiveHandlerFactory(PlayerDataArchiveHandlerFactory factory);
// An ArchiveFileSystem at mountPoint holding the archive at archivePath
// (no mount prefix); null when the archive cannot be read.
FileSystemHandler* MountArchiveFileSystem(const char* mountPoint, const char* archivePath);

class FileSystem
{
public:
    FileSystem();
    ~FileSystem();

    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Never null: the root handler when no mounted handler claims the path.
    FileSystemHandler* FindHandler(const char* path);

    // False for null or an already mounted handler.
    bool Mount(FileSystemHandler* handler);
    // False when the handler was not mounted; the others keep their order.
    bool Unmount(FileSystemHandler* handler);
    bool IsMounted(FileSystemHandler* handler);

    // The "mem:/" memory file system, mounted by this call when it was not.
    FileSystemHandler* GetMemoryFileSystem();
    // Mounts the memory file system and creates the "mem:/" directory at path
    // in one step that an emptied file system's unmount waits for, so the new
    // directory is never left in an unmounted file system. False when it was
    // not created.
    bool CreateMemoryDirectory(const char* path);
    // FileEntry::Delete calls this after deleting through handler: an emptied
    // memory file system is unmounted, so it is mounted exactly while it
    // holds files.
    void UnmountMemoryFileSystemWhenEmpty(FileSystemHandler* handler);

    // Mounts the archive at archivePath in front of the device files under
    // mountPoint. A missing archive is no error; nothing changes then.
    void MountPlayerDataArchive(const char* mountPoint, const char* archivePath);

    // A path some mounted handler calls absolute is returned unchanged; any
    // other goes through the local handler (not the root chain).
    std::string ToAbsolute(const char* path);
    bool IsAbsolute(const char* path);

    // The process-wide current directory that relative local paths are
    // joined to; empty at start. Set returns the previous value.
    static std::string GetCurrentDirectory();
    static std::string SetCurrentDirectory(const char* path);

    LocalFileSystemHandler* GetLocalHandler() const { return m_LocalHandler; }
    FileSystemHandler* GetRootHandler() const { return m_RootHandler; }
    FileSystemHandler* GetPlayerDataArchiveHandler() const { return m_PlayerDataArchiveHandler; }
    std::string GetApplicationContentsPath();
    std::string GetLastErrorText();

    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>& out, bool recursive, uint32_t flags);

private:
    FileSystemHandler* m_RootHandler;
    LocalFileSystemHandler* m_LocalHandler;
    FileSystemHandler* m_PlayerDataArchiveHandler;
    FileSystemHandler* m_MemoryFileSystem;
    dynamic_array<FileSystemHandler*> m_Mounted;
    ReadWriteLock m_Lock;
};

// Player start-up and shut-down create and destroy the one instance.
void CreateFileSystem();
void DestroyFileSystem();
// Null before CreateFileSystem and after DestroyFileSystem.
FileSystem* GetFileSystemPointer();
// The instance; only valid between CreateFileSystem and DestroyFileSystem.
FileSystem& GetFileSystem();
