// The device's own files, through C standard I/O streams and POSIX calls.
// Paths are used as the entry holds them; callers make them absolute first
// where they need to. An open entry's file field holds the FILE stream.
//
// Failures map errno into the entry's error: ENOENT not found, EPERM and
// EACCES access denied, EXDEV different volume, anything else failed.
#pragma once

#include "Runtime/Files/FileSystemHandler.h"

#include <mutex>
#include <string>

// The FileSystemError for an errno value (0 for 0).
uint32_t FileSystemErrorFromErrno(int error);

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    // Folders of the application and its user.
    virtual std::string GetApplicationPath() = 0;
    virtual std::string GetApplicationContentsPath() = 0;
    virtual std::string GetManagedPath() = 0;
    virtual std::string GetDataPath() = 0;
    virtual std::string GetCachesPath() = 0;
    virtual std::string GetUserDataPath() = 0;
    virtual std::string GetUserConfigPath() = 0;
    virtual std::string GetLastErrorText() = 0;
    virtual int ReservedQuery() { return 0; }
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    bool Open(FileEntry& entry, FilePermission mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* source, uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* source, uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    bool IsHandled(const char* path) override { return true; }
    // "~" stands for the home folder; other relative paths are joined to
    // FileSystem::GetCurrentDirectory.
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override { return path[0] == '/'; }
    const char* GetName() override { return "Local"; }
    bool GetParentPath(const char* path, std::string& outParent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    DateTime GetModificationTime(FileEntry& entry) override;
    // A directory is locked when any file below it is.
    bool IsLocked(FileEntry& entry) override;
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t values) override { return true; }
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    // A symbolic link to a directory is removed without touching the
    // target's contents.
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override;
    bool ResolveSymLink(FileEntry& entry, FileEntry& outEntry) override;
    // flock on the entry's stream; the file is opened (and created) for it
    // when the entry has none.
    bool Lock(FileEntry& entry, int mode) override;
    bool Copy(FileEntry& source, FileEntry& target) override;
    bool Move(FileEntry& source, FileEntry& target) override;
    bool ReservedFlagQuery(FileEntry& entry, uint32_t flag) override;
    bool Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, uint64_t* context, uint32_t flags) override;
    bool ReservedEntryQuery(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    // This handler knows no application folder.
    std::string GetApplicationPath() override { return std::string(); }
    std::string GetApplicationContentsPath() override;
    std::string GetManagedPath() override;
    std::string GetDataPath() override;
    // The user data folder's "Caches", created when missing.
    std::string GetCachesPath() override;
    std::string GetUserDataPath() override;
    // "HOME" joined with ".config/quarn3d", created (mode 0700) when missing.
    std::string GetUserConfigPath() override;
    std::string GetLastErrorText() override { return std::string(); }

    // "HOME", else the password database's home of the current user; found
    // once and kept.
    std::string GetHomeFolder();

private:
    std::once_flag m_HomeFolderOnce;
    std::string m_HomeFolder;
};
