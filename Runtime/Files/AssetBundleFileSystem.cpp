/*
 * Routes "archive:/" paths to one owned ArchiveFileSystem. Adding a reader mounts this handler and
 * creates that object if needed; removing the last reader unmounts it but keeps the object for
 * later readers. Binding passes an entry on to it, while operations that archives do not offer
 * record an error on the entry. A single shared instance is created on demand and destroyed by a
 * registered cleanup callback.
 */
#include "Runtime/Files/AssetBundleFileSystem.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"

namespace
{
const char kAssetBundlePrefix[] = "archive:/";

bool StartsWithAssetBundlePrefix(const char* path)
{
    // The terminator is left out of the length, so nine characters are compared: "archive:/a"
    // matches, "archive:" does not. Null is ruled out first because strncmp cannot take it.
    return path != nullptr && std::strncmp(path, kAssetBundlePrefix, sizeof(kAssetBundlePrefix) - 1) == 0;
}

bool NotSupported(FileEntry& entry)
{
    entry.SetError(kFileSystemErrorNotSupported);
    return false;
}
}  // namespace

AssetBundleFileSystem::AssetBundleFileSystem()
    : m_ArchiveHandler(nullptr)
    , m_Prefix(kAssetBundlePrefix)
    , m_Mounted(false)
{
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    // Unmounting comes before the delete, so the file system does not keep a pointer to a handler
    // that is going away.
    if (m_Mounted && GetFileSystemPointer() != nullptr)
        GetFileSystemPointer()->Unmount(this);
    QUARN_DELETE(m_ArchiveHandler, kMemFile);
}

void AssetBundleFileSystem::MountIfNeeded()
{
    if (m_Mounted)
        return;
    if (GetFileSystemPointer() != nullptr)
        GetFileSystemPointer()->Mount(this);
    m_Mounted = true;
}

void AssetBundleFileSystem::UnmountIfUnused()
{
    // Another bundle's reader keeps the mount alive. Without an archive handler nothing happens,
    // so AddArchive creates one before it can call this.
    if (m_Mounted && m_ArchiveHandler != nullptr && !m_ArchiveHandler->HasReaders())
    {
        if (GetFileSystemPointer() != nullptr)
            GetFileSystemPointer()->Unmount(this);
        m_Mounted = false;
    }
}

bool AssetBundleFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    MountIfNeeded();
    if (m_ArchiveHandler == nullptr)
        m_ArchiveHandler = QUARN_NEW(ArchiveFileSystem, kMemFile)(kAssetBundlePrefix);
    // A null reader is found only after mounting, so the failure path undoes the mount unless
    // other readers still need it.
    const bool added = reader != nullptr;
    if (added)
        m_ArchiveHandler->AddReader(reader);
    else
        UnmountIfUnused();
    return added;
}

void AssetBundleFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    if (m_ArchiveHandler == nullptr)
        return;
    m_ArchiveHandler->RemoveReader(reader);
    // The reader must be gone by now, or HasReaders would still count it and the mount would stay.
    UnmountIfUnused();
}

bool AssetBundleFileSystem::IsHandled(const char* path)
{
    return StartsWithAssetBundlePrefix(path);
}

bool AssetBundleFileSystem::IsAbsolute(const char* path)
{
    return StartsWithAssetBundlePrefix(path);
}

std::string AssetBundleFileSystem::ToAbsolute(const char* path)
{
    if (StartsWithAssetBundlePrefix(path))
        return path;
    // A null path is treated as empty, so it is joined to the prefix like a relative one.
    return JoinPath(m_Prefix, path != nullptr ? path : "");
}

void AssetBundleFileSystem::BindEntry(FileEntry& entry)
{
    // The archive handler outlives its last reader, so the local handler serves only until the
    // first AddArchive.
    if (m_ArchiveHandler != nullptr)
        m_ArchiveHandler->BindEntry(entry);
    else
        GetFileSystem().GetLocalHandler()->BindEntry(entry);
}

bool AssetBundleFileSystem::DeleteRecursive(FileEntry& entry)
{
    Delete(entry, true);
    return true;
}

bool AssetBundleFileSystem::ReservedQueryA(FileEntry& entry) { return NotSupported(entry); }
bool AssetBundleFileSystem::IsSymLink(FileEntry& entry) { return NotSupported(entry); }
bool AssetBundleFileSystem::IsLocked(FileEntry& entry) { return NotSupported(entry); }
bool AssetBundleFileSystem::ResolveSymLink(FileEntry& entry, FileEntry&) { return NotSupported(entry); }
bool AssetBundleFileSystem::Lock(FileEntry& entry, int) { return NotSupported(entry); }
bool AssetBundleFileSystem::Copy(FileEntry& source, FileEntry&) { return NotSupported(source); }
bool AssetBundleFileSystem::Move(FileEntry& source, FileEntry&) { return NotSupported(source); }
bool AssetBundleFileSystem::ReservedFlagQuery(FileEntry& entry, uint32_t) { return NotSupported(entry); }
bool AssetBundleFileSystem::ReservedEntryQuery(FileEntry& entry) { return NotSupported(entry); }

DateTime AssetBundleFileSystem::GetModificationTime(FileEntry& entry)
{
    // A DateTime cannot signal failure, so the caller has to look at the entry's error.
    entry.SetError(kFileSystemErrorNotSupported);
    return DateTime();
}

namespace
{
AssetBundleFileSystem* s_AssetBundleFileSystem = nullptr;

// Nothing reads this constant; its initialiser runs the registration during static initialisation.
[[maybe_unused]] const int s_AssetBundleFileSystemCleanupRegistered =
    RegisterRuntimeInitCleanupStatic(0, nullptr, &DestroyAssetBundleFileSystem, 0, nullptr);
}  // namespace

AssetBundleFileSystem* GetAssetBundleFileSystem()
{
    if (s_AssetBundleFileSystem == nullptr)
        s_AssetBundleFileSystem = QUARN_NEW(AssetBundleFileSystem, kMemFile)();
    return s_AssetBundleFileSystem;
}

void DestroyAssetBundleFileSystem(void*)
{
    QUARN_DELETE(s_AssetBundleFileSystem, kMemFile);
    // Cleared so that a later GetAssetBundleFileSystem creates a new instance instead of returning
    // the deleted one.
    s_AssetBundleFileSystem = nullptr;
}
