// The handler of "archive:/" paths, under which the serialized files of
// loaded asset bundles are read. While at least one bundle is loaded it is
// mounted into the FileSystem and hands every entry on to its own
// ArchiveFileSystem, which holds the readers of the loaded bundles; it never
// opens a file itself.
#pragma once

#include "Runtime/Files/FileSystemHandler.h"

#include <string>

class ArchiveFileSystem;
class ArchiveStorageReader;

class AssetBundleFileSystem : public FileSystemHandler
{
public:
    AssetBundleFileSystem();
    ~AssetBundleFileSystem() override;

    AssetBundleFileSystem(const AssetBundleFileSystem&) = delete;
    AssetBundleFileSystem& operator=(const AssetBundleFileSystem&) = delete;

    // The reader's mount prefix must be set. Mounts on the first bundle;
    // false (and unmounted again when no other bundle is loaded) when the
    // reader cannot be added.
    bool AddArchive(ArchiveStorageReader* reader);
    // Unmounts once the last bundle is gone.
    void RemoveArchive(ArchiveStorageReader* reader);

    bool IsMounted() const { return m_Mounted; }
    ArchiveFileSystem* GetArchiveHandler() const { return m_ArchiveHandler; }

    bool IsHandled(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    // To the archive handler, or before any bundle to the local handler.
    void BindEntry(FileEntry& entry) override;
    void UnbindEntry(FileEntry& entry) override {}
    const char* GetName() override { return "ArchiveRedirect"; }

    bool DeleteRecursive(FileEntry& entry) override;
    // Not supported (error kFileSystemErrorNotSupported).
    bool ReservedQueryA(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool ResolveSymLink(FileEntry& entry, FileEntry& outEntry) override;
    bool Lock(FileEntry& entry, int mode) override;
    bool Copy(FileEntry& source, FileEntry& target) override;
    bool Move(FileEntry& source, FileEntry& target) override;
    bool ReservedFlagQuery(FileEntry& entry, uint32_t flag) override;
    bool ReservedEntryQuery(FileEntry& entry) override;
    DateTime GetModificationTime(FileEntry& entry) override;

private:
    void MountIfNeeded();
    void UnmountIfUnused();

    ArchiveFileSystem* m_ArchiveHandler;
    std::string m_Prefix;
    bool m_Mounted;
};

// The instance, created on the first call; the engine's shut-down pass
// destroys it.
AssetBundleFileSystem* GetAssetBundleFileSystem();
void DestroyAssetBundleFileSystem(void* context = nullptr);
