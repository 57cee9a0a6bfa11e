#include "Runtime/Files/LocalFileSystem.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <pwd.h>
#include <set>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

uint32_t FileSystemErrorFromErrno(int error)
{
    switch (error)
    {
        case 0:
            return kFileSystemErrorNone;
        case ENOENT:
            return kFileSystemErrorNotFound;
        case EPERM:
        case EACCES:
            return kFileSystemErrorAccessDenied;
        case EXDEV:
            return kFileSystemErrorDifferentVolume;
        default:
            return kFileSystemErrorFailed;
    }
}

namespace
{
    const size_t kLinkBufferSize = 1024;
    // The most one positioned read call is asked for.
    const uint64_t kMaxReadChunk = uint64_t(1) << 30;

    // What an open entry's file field holds: the stream, and the position a
    // positioned read left behind for it. A positioned read goes past the
    // stream (one system call instead of a seek and buffered reads); the
    // stream takes the position on only when it is used next.
    struct LocalOpenFile
    {
        FILE* stream;
        int64_t pendingPosition;
    };
    const int64_t kNoPendingPosition = -1;

    inline LocalOpenFile* LocalFileOf(FileEntry& entry)
    {
        return static_cast<LocalOpenFile*>(entry.GetFile());
    }

    // The stream as it is, for calls that neither read nor write through it.
    inline FILE* RawStream(FileEntry& entry)
    {
        LocalOpenFile* file = LocalFileOf(entry);
        return file != nullptr ? file->stream : nullptr;
    }

    // The stream at the position the entry's last operation left.
    inline FILE* Stream(FileEntry& entry)
    {
        LocalOpenFile* file = LocalFileOf(entry);
        if (file == nullptr)
            return nullptr;
        if (file->pendingPosition != kNoPendingPosition)
        {
            fseeko(file->stream, static_cast<off_t>(file->pendingPosition), SEEK_SET);
            file->pendingPosition = kNoPendingPosition;
        }
        return file->stream;
    }

    // Records errno in the entry; true when there was nothing to record.
    bool SetErrorFromErrno(FileEntry& entry, int error)
    {
        const uint32_t code = FileSystemErrorFromErrno(error);
        entry.SetError(code);
        return code == kFileSystemErrorNone;
    }

    const char* OpenModeText(FilePermission mode)
    {
        switch (mode)
        {
            case kReadPermission: return "rb";
            case kWritePermission: return "wb";
            case kReadWritePermission: return "r+b";
            case kAppendPermission: return "ab";
            default: return nullptr;
        }
    }

    bool StatPath(const char* path, struct stat& info)
    {
        return stat(path, &info) == 0;
    }

    // errno after a failed call; a call that failed without saying why still
    // counts as a failure.
    int FailureErrno()
    {
        return errno != 0 ? errno : EIO;
    }

    // Bytes still in a writing stream's buffer must reach the file before
    // the path is measured or cut.
    void FlushPendingWrites(FILE* stream)
    {
        if (stream != nullptr && __fwriting(stream))
            std::fflush(stream);
    }

    DateTime DateTimeFromStat(const struct stat& info)
    {
        return DateTime(static_cast<uint64_t>(info.st_mtime));
    }
}

// ---------------------------------------------------------------------------
// Open files

bool LocalFileSystemPosix::Open(FileEntry& entry, FilePermission mode, uint32_t flags)
{
    const char* modeText = OpenModeText(mode);
    if (modeText == nullptr)
    {
        entry.SetError(kFileSystemErrorFailed);
        return false;
    }

    errno = 0;
    FILE* stream = std::fopen(entry.GetPath(), modeText);
    if (stream == nullptr && mode == kReadWritePermission)
    {
        // "r+b" needs an existing file; "w+b" creates it. Only a missing
        // file may fall through, or a file we may not read would be
        // truncated.
        if (errno == ENOENT)
            stream = std::fopen(entry.GetPath(), "w+b");
    }
    if (stream == nullptr)
    {
        const int error = errno;
        SetErrorFromErrno(entry, error != 0 ? error : EIO);
        return false;
    }
    if (mode == kAppendPermission)
        std::fseek(stream, 0, SEEK_END);

    LocalOpenFile* file = QUARN_NEW(LocalOpenFile, kMemFile)();
    if (file == nullptr)
    {
        std::fclose(stream);
        entry.SetError(kFileSystemErrorFailed);
        return false;
    }
    file->stream = stream;
    file->pendingPosition = kNoPendingPosition;
    entry.SetFile(file);
    entry.Bind(this, this);
    entry.SetError(kFileSystemErrorNone);
    return true;
}

bool LocalFileSystemPosix::ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead)
{
    LocalOpenFile* file = LocalFileOf(entry);
    if (file == nullptr)
        return false;
    if (bytesRead != nullptr)
        *bytesRead = 0;
    // Bytes a writing stream still holds must reach the file before it is
    // read past the stream.
    errno = 0;
    if (__fwriting(file->stream) && std::fflush(file->stream) != 0)
        return SetErrorFromErrno(entry, FailureErrno());
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return SetErrorFromErrno(entry, EINVAL);

    const int descriptor = fileno(file->stream);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    int error = 0;
    while (done < size)
    {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(size - done, kMaxReadChunk));
        const ssize_t got = pread(descriptor, out + done, chunk, static_cast<off_t>(offset + done));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            error = FailureErrno();
            break;
        }
        if (got == 0)
            break;
        done += static_cast<uint64_t>(got);
    }
    if (bytesRead != nullptr)
        *bytesRead = done;
    // As after a seek and a read: the position ends after the bytes read.
    file->pendingPosition = static_cast<int64_t>(offset + done);
    if (error != 0)
        return SetErrorFromErrno(entry, error);
    entry.SetError(kFileSystemErrorNone);
    return true;
}

bool LocalFileSystemPosix::Read(FileEntry& entry, uint64_t size, void* destination, uint64_t* bytesRead)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return false;
    const size_t count = std::fread(destination, 1, static_cast<size_t>(size), stream);
    if (bytesRead != nullptr)
        *bytesRead = count;
    if (!std::ferror(stream))
    {
        entry.SetError(kFileSystemErrorNone);
        return count > 0;
    }
    SetErrorFromErrno(entry, FailureErrno());
    return false;
}

bool LocalFileSystemPosix::WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* source, uint64_t* bytesWritten)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return false;
    if (fseeko(stream, static_cast<off_t>(offset), SEEK_SET) != 0)
    {
        if (bytesWritten != nullptr)
            *bytesWritten = 0;
        return SetErrorFromErrno(entry, FailureErrno());
    }
    return Write(entry, size, source, bytesWritten);
}

bool LocalFileSystemPosix::Write(FileEntry& entry, uint64_t size, const void* source, uint64_t* bytesWritten)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return false;
    const size_t count = std::fwrite(source, 1, static_cast<size_t>(size), stream);
    if (bytesWritten != nullptr)
        *bytesWritten = count;
    if (!std::ferror(stream))
    {
        entry.SetError(kFileSystemErrorNone);
        return true;
    }
    return SetErrorFromErrno(entry, FailureErrno());
}

bool LocalFileSystemPosix::Close(FileEntry& entry)
{
    LocalOpenFile* file = LocalFileOf(entry);
    if (file == nullptr)
        return true;
    FILE* stream = file->stream;
    QUARN_DELETE(file, kMemFile);
    entry.SetFile(nullptr);
    entry.SetError(kFileSystemErrorNone);
    if (std::fclose(stream) != 0)
        return SetErrorFromErrno(entry, FailureErrno());
    return true;
}

bool LocalFileSystemPosix::Seek(FileEntry& entry, int64_t offset, FileOrigin origin)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return false;
    int whence = SEEK_SET;
    if (origin == kCurrent)
        whence = SEEK_CUR;
    else if (origin == kEnd)
        whence = SEEK_END;
    return fseeko(stream, static_cast<off_t>(offset), whence) == 0;
}

uint64_t LocalFileSystemPosix::Position(FileEntry& entry)
{
    // A positioned read's position needs no seek to be told.
    if (LocalOpenFile* file = LocalFileOf(entry); file != nullptr && file->pendingPosition != kNoPendingPosition)
        return static_cast<uint64_t>(file->pendingPosition);
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return 0;
    const off_t position = ftello(stream);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

bool LocalFileSystemPosix::SetLength(FileEntry& entry, uint64_t length)
{
    FlushPendingWrites(RawStream(entry));
    if (truncate(entry.GetPath(), static_cast<off_t>(length)) != 0)
        return SetErrorFromErrno(entry, FailureErrno());
    return true;
}

uint64_t LocalFileSystemPosix::Size(FileEntry& entry)
{
    FlushPendingWrites(RawStream(entry));
    struct stat info;
    if (!StatPath(entry.GetPath(), info))
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

// ---------------------------------------------------------------------------
// Paths

std::string LocalFileSystemPosix::GetHomeFolder()
{
    std::call_once(m_HomeFolderOnce, [this]() {
        const char* home = std::getenv("HOME");
        if (home != nullptr)
        {
            m_HomeFolder = home;
            return;
        }
        struct passwd record;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &record, buffer, sizeof(buffer), &found) == 0 && found != nullptr && found->pw_dir != nullptr)
            m_HomeFolder = found->pw_dir;
    });
    return m_HomeFolder;
}

std::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    if (path[0] == '/')
        return path;
    if (path[0] == '~')
        return GetHomeFolder() + (path + 1);
    return JoinPath(FileSystem::GetCurrentDirectory(), path);
}

bool LocalFileSystemPosix::GetParentPath(const char* path, std::string& outParent)
{
    std::string text = path;
    ConvertBackslashesToSlashes(text);
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return false;
    outParent = text.substr(0, slash);
    return true;
}

const char* LocalFileSystemPosix::GetFileName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* backslash = std::strrchr(path, '\\');
    if (backslash != nullptr)
        return backslash + 1;
    return path;
}

bool LocalFileSystemPosix::IsDirectory(FileEntry& entry)
{
    struct stat info;
    return StatPath(entry.GetPath(), info) && S_ISDIR(info.st_mode);
}

bool LocalFileSystemPosix::IsSymLink(FileEntry& entry)
{
    struct stat info;
    return lstat(entry.GetPath(), &info) == 0 && S_ISLNK(info.st_mode);
}

DateTime LocalFileSystemPosix::GetModificationTime(FileEntry& entry)
{
    struct stat info;
    if (!StatPath(entry.GetPath(), info))
        return DateTime();
    return DateTimeFromStat(info);
}

bool LocalFileSystemPosix::Exists(FileEntry& entry)
{
    return access(entry.GetPath(), F_OK) == 0;
}

bool LocalFileSystemPosix::ReservedFlagQuery(FileEntry& entry, uint32_t flag)
{
    if (flag & 1)
        return false;
    return Exists(entry);
}

bool LocalFileSystemPosix::ReservedEntryQuery(FileEntry& entry)
{
    entry.SetError(kFileSystemErrorNotSupported);
    return false;
}

// ---------------------------------------------------------------------------
// Changes

bool LocalFileSystemPosix::CreateFile(FileEntry& entry)
{
    FILE* stream = std::fopen(entry.GetPath(), "w");
    if (stream == nullptr)
        return SetErrorFromErrno(entry, FailureErrno());
    std::fclose(stream);
    return true;
}

bool LocalFileSystemPosix::CreateDirectory(FileEntry& entry)
{
    if (mkdir(entry.GetPath(), 0755) != 0)
        return SetErrorFromErrno(entry, FailureErrno());
    return true;
}

bool LocalFileSystemPosix::Delete(FileEntry& entry, bool recursive)
{
    if (IsDirectory(entry))
    {
        const bool isLink = IsSymLink(entry);
        if (recursive && !isLink)
        {
            dynamic_array<FileEntryInfo> contents(kMemTempAlloc);
            uint64_t context = 0;
            Enumerate(entry, contents, false, &context, 0);
            for (const FileEntryInfo& info : contents)
            {
                FileEntry child(info.path);
                child.Delete(true);
            }
        }
        if (!isLink)
        {
            if (rmdir(entry.GetPath()) != 0)
                return SetErrorFromErrno(entry, FailureErrno());
            return true;
        }
    }
    if (unlink(entry.GetPath()) != 0)
        return SetErrorFromErrno(entry, FailureErrno());
    return true;
}

bool LocalFileSystemPosix::DeleteRecursive(FileEntry& entry)
{
    Delete(entry, true);
    return true;
}

bool LocalFileSystemPosix::ResolveSymLink(FileEntry& entry, FileEntry& outEntry)
{
    if (!IsSymLink(entry))
    {
        outEntry.SetPath(entry.GetPath());
        return true;
    }
    char target[kLinkBufferSize];
    const ssize_t length = readlink(entry.GetPath(), target, sizeof(target));
    if (length < 0 || static_cast<size_t>(length) >= sizeof(target))
        return false;
    target[length] = '\0';
    outEntry.SetPath(target);
    return true;
}

bool LocalFileSystemPosix::Lock(FileEntry& entry, int mode)
{
    if (mode != kFileLockRelease)
    {
        if (Stream(entry) == nullptr && !Open(entry, kReadWritePermission, 1))
            return false;
        if (flock(fileno(Stream(entry)), mode | LOCK_NB) == 0)
            return true;
        const int error = errno;
        Close(entry);
        SetErrorFromErrno(entry, error);
        return false;
    }

    FILE* stream = Stream(entry);
    if (stream == nullptr || flock(fileno(stream), LOCK_UN | LOCK_NB) != 0)
        return false;
    return Close(entry);
}

bool LocalFileSystemPosix::IsLocked(FileEntry& entry)
{
    if (IsDirectoryCreated(entry.GetPath()))
    {
        std::set<std::string> contents;
        GetFolderContentsAtPath(entry.GetPath(), 0, contents);
        for (const std::string& path : contents)
        {
            if (IsFileInUse(path.c_str()))
                return true;
        }
        return false;
    }
    if (IsExistingFile(entry.GetPath()))
    {
        FILE* stream = std::fopen(entry.GetPath(), "rb");
        if (stream == nullptr)
            return true;
        const int descriptor = fileno(stream);
        const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
        if (!locked)
            flock(descriptor, LOCK_UN | LOCK_NB);
        std::fclose(stream);
        return locked;
    }
    return false;
}

bool LocalFileSystemPosix::Copy(FileEntry& source, FileEntry& target)
{
    FileAccessor reader;
    FileAccessor writer;
    if (!reader.Open(source.GetPath(), kReadPermission))
    {
        source.SetError(reader.GetEntry().GetError());
        return false;
    }
    if (!writer.Open(target.GetPath(), kWritePermission))
    {
        target.SetError(writer.GetEntry().GetError());
        return false;
    }

    return CopyFileContents(reader, writer, source, target);
}

bool LocalFileSystemPosix::Move(FileEntry& source, FileEntry& target)
{
    const std::string from = ToAbsolute(source.GetPath());
    const std::string to = ToAbsolute(target.GetPath());
    const int result = rename(from.c_str(), to.c_str());
    return SetErrorFromErrno(source, result == 0 ? 0 : errno);
}

bool LocalFileSystemPosix::Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, uint64_t* context, uint32_t flags)
{
    DIR* directory = opendir(entry.GetPath());
    if (directory == nullptr)
    {
        SetErrorFromErrno(entry, FailureErrno());
        return false;
    }

    std::string folder = entry.GetPath();
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');

    while (struct dirent* item = readdir(directory))
    {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;

        FileEntryInfo info{};
        CopyFileSystemPath(info.path, (folder + name).c_str());
        struct stat status;
        if (stat(info.path, &status) == 0)
        {
            info.isDirectory = S_ISDIR(status.st_mode);
            info.modificationTime = DateTimeFromStat(status);
        }
        struct stat linkStatus;
        info.isSymLink = lstat(info.path, &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode);
        info.isHidden = name[0] == '.';

        if (IsSkippedByEnumerateFlags(name, info.isDirectory, flags))
            continue;
        out.push_back(info);

        if (recursive && info.isDirectory)
        {
            FileEntry child;
            child.SetPath(info.path);
            child.Bind(this, this);
            if (!Enumerate(child, out, recursive, context, flags))
            {
                closedir(directory);
                return false;
            }
        }
    }
    closedir(directory);
    return true;
}

// ---------------------------------------------------------------------------
// Folders

std::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    return DeleteLastPathComponent(GetApplicationPath());
}

std::string LocalFileSystemPosix::GetDataPath()
{
    return JoinPath(GetApplicationContentsPath(), "Data");
}

std::string LocalFileSystemPosix::GetManagedPath()
{
    return JoinPath(GetDataPath(), "Managed");
}

std::string LocalFileSystemPosix::GetCachesPath()
{
    const std::string userData = GetUserDataPath();
    if (userData.empty())
        return std::string();
    const std::string caches = JoinPath(userData, "Caches");
    CreateDirectoryAtPath(caches.c_str());
    return caches;
}

std::string LocalFileSystemPosix::GetUserDataPath()
{
    return GetUserConfigPath();
}

std::string LocalFileSystemPosix::GetUserConfigPath()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    const std::string path = JoinPath(home, ".config/quarn3d");
    if (!IsDirectoryCreated(path.c_str()))
    {
        PrintConsole("Creating user config folder: %s\n", path.c_str());
        // A fresh home may lack ".config" itself.
        const std::string parent = DeleteLastPathComponent(path);
        struct stat info;
        if (stat(parent.c_str(), &info) != 0)
            mkdir(parent.c_str(), 0700);
        mkdir(path.c_str(), 0700);
    }
    return path;
}
