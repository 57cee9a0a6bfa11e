#include "Game/Core/SaveFileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Process/ProcessTemporaries.h"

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
    // Opened without waiting: a named pipe (or a device) in the file's place
    // would otherwise block the open until a writer comes. It is refused
    // below; a regular file reads the same either way.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
    // Leftovers of writers that are gone; a running one's stays its own.
    RemoveStaleProcessTemporaries(path, kSaveTemporaryInfix);
    std::string temporary;
    const int fd = CreateProcessTemporary(path, kSaveTemporaryInfix, temporary);
    if (fd < 0)
    {
        error = SaveIoReason("could not write", path + kSaveTemporaryInfix + "<pid>-XXXXXX", errno);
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

std::string SaveBackupPath(const std::string& path, int generation)
{
    return generation == 0 ? path + kSaveBackupSuffix : path + kSaveBackupSuffix + "." + std::to_string(generation);
}

bool BackUpSaveFile(const std::string& path, std::string& error)
{
    // Whatever but a regular file holds the backup's name stays, and then
    // nothing moves.
    const std::string backup = SaveBackupPath(path, 0);
    struct stat info;
    if (::lstat(backup.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    {
        error = "could not keep a backup of \"" + path + "\": \"" + backup + "\" is not a regular file";
        return false;
    }
    // The older backups move one generation down, the oldest drops out; a
    // step that cannot move fails the backup before the file itself moves.
    for (int generation = kSaveBackupGenerations - 1; generation > 0; --generation)
    {
        const std::string from = SaveBackupPath(path, generation - 1);
        if (::lstat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const std::string to = SaveBackupPath(path, generation);
        if (::rename(from.c_str(), to.c_str()) != 0)
        {
            error = SaveIoReason("could not keep a backup of", path, errno) + " (moving \"" + from + "\" to \"" + to +
                    "\")";
            return false;
        }
    }
    if (::rename(path.c_str(), backup.c_str()) != 0)
    {
        error = SaveIoReason("could not keep a backup of", path, errno);
        return false;
    }
    return true;
}
