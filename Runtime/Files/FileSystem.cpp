/*
 * Routes paths to the handlers that serve them and keeps the process-wide instance that does so. A
 * lookup walks the mounted handlers from newest to oldest under a read lock and falls back to the
 * root handler; mounting, unmounting and replacing the root take the same lock for writing. Making
 * paths absolute and reading the last error go to the local handler even after the root has become
 * a chain. Mounting the memory file system to create a folder, or unmounting it once empty, holds
 * a second mutex, taken before the read-write lock.
 */
#include "Runtime/Files/FileSystem.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/HandlerChain.h"
#include "Runtime/Files/LocalFileSystemiPhone.h"
#include "Runtime/Files/MemoryFileSystem.h"

#include <algorithm>
#include <mutex>

namespace
{
    FileSystem* g_FileSystem = nullptr;
    PlayerDataArchiveHandlerFactory g_PlayerDataArchiveHandlerFactory = nullptr;

    // The current directory is process-wide and outlives any FileSystem.
    std::mutex g_CurrentDirectoryMutex;
    char g_CurrentDirectory[kFileSystemPathCapacity] = {};

    const size_t kHandlerAlignment = 16;

    // The memory comes from the labelled allocator and the object is built in place, so it has to
    // be freed with QUARN_DELETE under kMemFile, as the FileSystem destructor does, and not with
    // plain delete.
    template<class T>
    T* NewHandler()
    {
        return new (MallocLabeled(sizeof(T), kHandlerAlignment, kMemFile, kAllocateOptionNone, __FILE__, __LINE__)) T();
    }
}

FileSystemHandler* MountArchiveFileSystem(const char* mountPoint, const char* archivePath)
{
    ArchiveFileSystem* archive = QUARN_NEW(ArchiveFileSystem, kMemFile)(mountPoint);
    if (archive->MountArchive(archivePath, nullptr))
        return archive;
    // The object exists before its archive has been read, so a failed mount must free it here; on
    // success the caller takes ownership.
    QUARN_DELETE(archive, kMemFile);
    return nullptr;
}

const char* const kPlayerDataArchiveName = "data.quarn3d";

void SetPlayerDataArchiveHandlerFactory(PlayerDataArchiveHandlerFactory factory)
{
    g_PlayerDataArchiveHandlerFactory = factory;
}

FileSystem::FileSystem()
    : m_RootHandler(nullptr)
    , m_LocalHandler(nullptr)
    , m_PlayerDataArchiveHandler(nullptr)
    , m_MemoryFileSystem(nullptr)
    , m_Mounted(kMemFile)
{
    m_LocalHandler = NewHandler<LocalFileSystemiPhone>();
    // Until a player data archive is mounted, the root and the local handler are the same object,
    // which the destructor has to allow for.
    m_RootHandler = m_LocalHandler;
    m_MemoryFileSystem = NewHandler<MemoryFileSystem>();
}

FileSystem::~FileSystem()
{
    QUARN_DELETE(m_MemoryFileSystem, kMemFile);
    QUARN_DELETE(m_PlayerDataArchiveHandler, kMemFile);
    // The root is a separate object only once a chain has replaced it; deleting it unconditionally
    // would free the local handler twice.
    if (m_RootHandler != m_LocalHandler)
        QUARN_DELETE(m_RootHandler, kMemFile);
    QUARN_DELETE(m_LocalHandler, kMemFile);
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    ReadLockScope lock(m_Lock);
    // Testing before decrementing lets the unsigned index stop at zero: with two handlers it
    // visits 1, then 0, and with none the body never runs.
    for (size_t i = m_Mounted.size(); i-- > 0;)
    {
        if (m_Mounted[i]->IsHandled(path))
            return m_Mounted[i];
    }
    return m_RootHandler;
}

bool FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    WriteLockScope lock(m_Lock);
    // A handler listed twice would still claim paths after one Unmount, which erases a single
    // occurrence.
    if (std::find(m_Mounted.begin(), m_Mounted.end(), handler) != m_Mounted.end())
        return false;
    m_Mounted.push_back(handler);
    return true;
}

bool FileSystem::Unmount(FileSystemHandler* handler)
{
    WriteLockScope lock(m_Lock);
    FileSystemHandler** found = std::find(m_Mounted.begin(), m_Mounted.end(), handler);
    if (found == m_Mounted.end())
        return false;
    m_Mounted.erase(found);
    return true;
}

bool FileSystem::IsMounted(FileSystemHandler* handler)
{
    ReadLockScope lock(m_Lock);
    return std::find(m_Mounted.begin(), m_Mounted.end(), handler) != m_Mounted.end();
}

namespace
{
// Orders the emptied memory file system's unmount against folders created in
// it: a check that found it empty and the unmount that follows never let a
// folder made in between end up in an unmounted file system.
std::mutex& MemoryMountMutex()
{
    static std::mutex mutex;
    return mutex;
}
}  // namespace

FileSystemHandler* FileSystem::GetMemoryFileSystem()
{
    if (m_MemoryFileSystem != nullptr)
        Mount(m_MemoryFileSystem);
    return m_MemoryFileSystem;
}

bool FileSystem::CreateMemoryDirectory(const char* path)
{
    // Held across both the mount and the creation, so the unmount in
    // UnmountMemoryFileSystemWhenEmpty cannot fall between them. The mutex is not recursive, so
    // nothing called from here may take it again.
    std::lock_guard<std::mutex> lock(MemoryMountMutex());
    if (GetMemoryFileSystem() == nullptr)
        return false;
    return CreateDirectoryAtPath(path);
}

void FileSystem::UnmountMemoryFileSystemWhenEmpty(FileSystemHandler* handler)
{
    // Deletes that went through other handlers leave here, before the mutex and the listing.
    if (handler == nullptr || handler != m_MemoryFileSystem)
        return;
    std::lock_guard<std::mutex> lock(MemoryMountMutex());
    // Listing the root shows whether anything besides it is left.
    FileEntry root;
    root.SetPath("mem:/");
    root.Bind(m_MemoryFileSystem, m_MemoryFileSystem);
    dynamic_array<FileEntryInfo> contents(kMemTempAlloc);
    uint64_t context = 0;
    // A listing that fails says nothing about the contents, so the file system then stays mounted.
    if (m_MemoryFileSystem->Enumerate(root, contents, false, &context, 0) && contents.empty())
        Unmount(m_MemoryFileSystem);
}

void FileSystem::MountPlayerDataArchive(const char* mountPoint, const char* archivePath)
{
    FileEntry archive(archivePath);
    if (!archive.IsBound() || !archive.Exists())
        return;

    if (m_PlayerDataArchiveHandler != nullptr)
    {
        PrintConsole("Player data archive is already mounted!");
        return;
    }

    FileSystemHandler* archiveHandler = nullptr;
    if (g_PlayerDataArchiveHandlerFactory != nullptr)
        archiveHandler = g_PlayerDataArchiveHandlerFactory(mountPoint, archivePath);
    else
        archiveHandler = MountArchiveFileSystem(mountPoint, archivePath);
    if (archiveHandler == nullptr)
    {
        PrintConsole("Failed to install Player data archive: %s!\n", archivePath);
        return;
    }

    HandlerChain* chain = NewHandler<HandlerChain>();
    chain->Add(m_LocalHandler);
    chain->Add(archiveHandler);
    m_PlayerDataArchiveHandler = archiveHandler;
    // The chain is filled before it is published, so a concurrent FindHandler gets either the
    // previous root or the finished chain, never a partly built one.
    WriteLockScope lock(m_Lock);
    m_RootHandler = chain;
}

std::string FileSystem::ToAbsolute(const char* path)
{
    {
        ReadLockScope lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
        {
            if (m_Mounted[i]->IsAbsolute(path))
                return path;
        }
    }
    return m_LocalHandler->ToAbsolute(path);
}

bool FileSystem::IsAbsolute(const char* path)
{
    {
        ReadLockScope lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
        {
            if (m_Mounted[i]->IsAbsolute(path))
                return true;
        }
    }
    return m_LocalHandler->IsAbsolute(path);
}

std::string FileSystem::GetCurrentDirectory()
{
    std::lock_guard<std::mutex> lock(g_CurrentDirectoryMutex);
    return g_CurrentDirectory;
}

std::string FileSystem::SetCurrentDirectory(const char* path)
{
    std::lock_guard<std::mutex> lock(g_CurrentDirectoryMutex);
    std::string previous = g_CurrentDirectory;
    // Stored as given apart from the length limit: handlers see it joined
    // to relative paths.
    size_t length = 0;
    if (path != nullptr)
    {
        // Stops at kFileSystemMaxPathLength, so the terminator below lands at that index at most
        // and the buffer needs one byte more than the limit. A null path skips the loop and clears
        // the directory.
        while (length < kFileSystemMaxPathLength && path[length] != '\0')
        {
            g_CurrentDirectory[length] = path[length];
            ++length;
        }
    }
    g_CurrentDirectory[length] = '\0';
    return previous;
}

std::string FileSystem::GetApplicationContentsPath()
{
    return m_LocalHandler->GetApplicationContentsPath();
}

std::string FileSystem::GetLastErrorText()
{
    return m_LocalHandler->GetLastErrorText();
}

bool FileSystem::Enumerate(const char* path, dynamic_array<FileEntryInfo>& out, bool recursive, uint32_t flags)
{
    FileEntry entry;
    entry.SetPath(path);
    FileSystemHandler* handler = entry.GetHandler();
    if (handler == nullptr)
        return false;
    uint64_t context = 0;
    return handler->Enumerate(entry, out, recursive, &context, flags);
}

void CreateFileSystem()
{
    if (g_FileSystem == nullptr)
        g_FileSystem = new (MallocLabeled(sizeof(FileSystem), kHandlerAlignment, kMemFile, kAllocateOptionNone, __FILE__, __LINE__)) FileSystem();
}

void DestroyFileSystem()
{
    FileSystem* fileSystem = g_FileSystem;
    // Cleared first, so GetFileSystemPointer already answers null while the destructor runs.
    g_FileSystem = nullptr;
    QUARN_DELETE(fileSystem, kMemFile);
}

FileSystem* GetFileSystemPointer()
{
    return g_FileSystem;
}

FileSystem& GetFileSystem()
{
    return *g_FileSystem;
}
