// The read-only handler (name "AssetCatalog") of the data files compiled into
// the application's asset catalog, read through paths under a prefix such as
// "res:". "res:/a", "res:a" and "res://a" all name the asset "a". On Linux the
// catalog is a folder of data assets inside the application bundle, one file
// per asset; the shell start-up creates the handler with that folder and the
// (emulated) system's major version, and mounts it. Data assets exist from
// system 9 on: below it every lookup prints a message and fails.
#pragma once

#include "Runtime/Files/FileSystemHandler.h"

#include <string>

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    enum { kFirstSystemWithDataAssets = 9 };

    AssetCatalogFileSystemHandler(const char* prefix, const char* dataAssetFolder, int systemMajorVersion);

    // The asset name of a path: the leading characters that match the
    // prefix, then any "/", are skipped.
    std::string StripCatalogPrefix(const char* path) const;

    bool Open(FileEntry& entry, FilePermission mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool Close(FileEntry& entry) override;
    // kEnd counts back from the length; a target above the length fails; an
    // unknown origin moves to 0.
    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    // Of the open file, or of the asset when the entry is not open.
    uint64_t Size(FileEntry& entry) override;

    bool IsHandled(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void UnbindEntry(FileEntry& entry) override {}
    const char* GetName() override { return "AssetCatalog"; }
    bool Exists(FileEntry& entry) override;
    bool Lock(FileEntry& entry, int mode) override { return true; }
    bool DeleteRecursive(FileEntry& entry) override;

    // Not supported (error kFileSystemErrorNotSupported).
    bool ReservedQueryA(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool ResolveSymLink(FileEntry& entry, FileEntry& outEntry) override;
    bool Copy(FileEntry& source, FileEntry& target) override;
    bool Move(FileEntry& source, FileEntry& target) override;
    bool ReservedFlagQuery(FileEntry& entry, uint32_t flag) override;
    bool ReservedEntryQuery(FileEntry& entry) override;
    DateTime GetModificationTime(FileEntry& entry) override;

private:
    // The file of the asset named by the path; empty when the system has no
    // data assets or the name is not a plain catalog name.
    std::string AssetFilePath(const char* path) const;

    std::string m_Prefix;
    std::string m_DataAssetFolder;
    int m_SystemMajorVersion;
};
