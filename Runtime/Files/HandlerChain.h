// Several handlers sharing one path space. Members are asked newest first;
// with the player data archive the chain is [local, archive], so the archive
// answers reads first and writes, new folders, deletions and moves fall to
// the device. The chain owns no files: an entry bound to it is handed to the
// member that opens it, and path queries go to the members in turn. The
// member list does not change once the chain is in use, so it takes no lock.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler
{
public:
    HandlerChain();

    // Members are not owned.
    void Add(FileSystemHandler* handler);

    bool Open(FileEntry& entry, FilePermission mode, uint32_t flags) override;
    bool Close(FileEntry& entry) override { return true; }
    uint64_t Size(FileEntry& entry) override;

    bool IsHandled(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    const char* GetName() override { return "Chain"; }
    bool GetParentPath(const char* path, std::string& outParent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool ReservedQueryA(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    DateTime GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool ReservedQueryB(FileEntry& entry, uint32_t argument) override;
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t values) override;
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override;
    bool ResolveSymLink(FileEntry& entry, FileEntry& outEntry) override;
    bool Lock(FileEntry& entry, int mode) override;
    bool Copy(FileEntry& source, FileEntry& target) override;
    bool Move(FileEntry& source, FileEntry& target) override;
    std::pair<uint64_t, uint64_t> ReservedPairQuery(FileEntry& entry) override;
    bool ReservedFlagQuery(FileEntry& entry, uint32_t flag) override;
    bool Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, uint64_t* context, uint32_t flags) override;
    bool ReservedEntryQuery(FileEntry& entry) override { return false; }
    bool Exists(FileEntry& entry) override;

private:
    // The newest member that has the path, or null.
    FileSystemHandler* FirstExisting(FileEntry& entry);

    dynamic_array<FileSystemHandler*> m_Handlers;
};
