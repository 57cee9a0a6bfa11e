#include "Game/Core/SaveFileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

void (*g_SaveFileBeforeRename)() = nullptr;

namespace
{
std::string SaveIoReason(const char* what, const std::string& path, int error)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(error);
}

bool SaveIoWriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

std::string SaveIoFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

SaveFileReadResult ReadSaveFile(const std::string& path, std::string& text, std::string& error)
{
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return kSaveFileMissing;
        error = SaveIoReason("could not open", path, errno);
        return kSaveFileUnreadable;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        error = "\"" + path + "\" is not a regular file";
        ::close(fd);
        return kSaveFileUnreadable;
    }
    if (static_cast<unsigned long long>(info.st_size) > kSaveFileMaxBytes)
    {
        error = "\"" + path + "\" is larger than 1 MiB";
        ::close(fd);
        return kSaveFileTooLarge;
    }
    // Read to the end: a file that grew since the size test is bounded too.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char chunk[16384];
    for (;;)
    {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            error = SaveIoReason("could not read", path, errno);
            ::close(fd);
            return kSaveFileUnreadable;
        }
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<size_t>(got));
        if (bytes.size() > kSaveFileMaxBytes)
        {
            error = "\"" + path + "\" is larger than 1 MiB";
            ::close(fd);
            return kSaveFileTooLarge;
        }
    }
    ::close(fd);
    text.swap(bytes);
    return kSaveFileRead;
}

bool WriteSaveFileSafely(const std::string& path, const std::string& text, std::string& error)
{
    const std::string temporary = path + kSaveTemporarySuffix;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        error = SaveIoReason("could not write", temporary, errno);
        return false;
    }
    if (!SaveIoWriteAll(fd, text.data(), text.size()) || ::fsync(fd) != 0)
    {
        error = SaveIoReason("could not write", temporary, errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::close(fd) != 0)
    {
        error = SaveIoReason("could not write", temporary, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (g_SaveFileBeforeRename != nullptr)
        g_SaveFileBeforeRename();
    if (::rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = SaveIoReason("could not replace", path, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with its folder.
    const int folder = ::open(SaveIoFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool BackUpSaveFile(const std::string& path, std::string& error)
{
    const std::string backup = path + kSaveBackupSuffix;
    if (::rename(path.c_str(), backup.c_str()) != 0)
    {
        error = SaveIoReason("could not keep a backup of", path, errno);
        return false;
    }
    return true;
}
